#pragma once

#include "automation/Module.h"
#include "prices/SendReport.h"
#include "store/Connection.h"
#include "store/Query.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace tw {

// What one press of "Enviar Precos" sends: the marked products of the two stations.
struct PriceSendRequest {
    qint32 postoReal = 0;
    qint32 postoAux = 0;
    std::vector<qint32> produtos; // marked product codes, in list order
};

using LogLine = std::function<void(const QString &)>;
// Told after each pump how many of how many are done; false stops the send before the next.
using SendProgress = std::function<bool(int done, int pumps)>;

// Sends each pump of the marked products its own station's price. A result other than "Ok"
// goes to `appendLog` and to the error file; a pump whose station holds no sale price is sent
// nothing and filed; a failure of one pump is filed and the next pump follows. Failures
// before the walk (the pump query) and failures to write the error file are thrown.
SendReport SendPrices(Connection &db, Module &module, const PriceSendRequest &request,
                      const LogLine &appendLog, const SendProgress &progress = {});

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
