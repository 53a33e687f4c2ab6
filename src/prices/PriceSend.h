#pragma once

#include "automation/Module.h"
#include "store/Connection.h"
#include "store/ErrorFile.h"
#include "store/Query.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace tw {

// What one press of "Enviar Precos" sends: the marked products of the two stations.
struct PriceSendRequest {
    qint32 postoReal = 0;
    qint32 postoAux = 0;
    std::vector<qint32> produtos; // marked product codes, in list order
};

enum class SendOutcome {
    NoPumps, // no pump sells a marked product (or nothing was marked); the module was not called
    Walked,  // every pump row was visited; single pumps may have failed
};

using LogLine = std::function<void(const QString &)>;

// Sends each pump of the marked products its own station's price. A result other than "Ok"
// goes to `appendLog`; a failure of one pump goes to the error file and the next pump
// follows. Failures before the walk (the pump query) are thrown.
SendOutcome SendPrices(Connection &db, Module &module, const PriceSendRequest &request,
                       const LogLine &appendLog);

// Opens on `pumps` every pump of the requested products at the two stations that has a nozzle
// code, whatever its number, with its own station's price, ordered by product code.
void OpenPumps(Query &pumps, const PriceSendRequest &request);

// The product codes for the pump query's "in (...)": decimal, at least two digits, commas.
QString CodeList(const std::vector<qint32> &produtos);

// The nozzle number of a hexadecimal nozzle code ("0A" -> 10). Throws EConvertError for a
// text that is no hexadecimal number and ERangeError for a value above one byte.
std::uint8_t NozzleNumber(const QString &equivalente);

// A fixed-point amount (value × 10000) in currency units.
double UnitPrice(qint64 fixedPoint);

} // namespace tw
