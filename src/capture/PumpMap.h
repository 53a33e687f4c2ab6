#pragma once

#include "store/Connection.h"

#include <QString>
#include <QtGlobal>
#include <vector>

namespace tw {

// Pump numbers above this are left out of the map like negative ones: a stray number in
// cad_bomba must not make the map take gigabytes.
inline constexpr qint32 kMaiorBomba = 999999;

// The pump map: entry n holds the station code of active pump n (posto_aux when both stations
// have one), 0 when neither has. Length one more than the highest active pump number, at least 1.
// Negative pump numbers, and those above kMaiorBomba, are skipped. Database failures throw.
std::vector<qint32> CarregarBombas(Connection &db, qint32 posto_real, qint32 posto_aux);

// The station code of a pump; ERangeError naming the pump and the map's range when the map has
// no entry for it.
qint32 OrigemDaBomba(const std::vector<qint32> &bombas, qint32 bomba);

// The pump number of the module's nozzle code: the active pump of either station that carries
// the code in `equivalente`, otherwise the code read as a hexadecimal number. A code that is no
// such number throws EConvertError "'$<code>' is not a valid integer value"; database failures
// throw EZSQLException.
qint32 BicoPorEquivalente(Connection &db, const QString &codigo, qint32 posto_real,
                          qint32 posto_aux);

} // namespace tw
