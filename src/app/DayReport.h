#pragma once

#include "app/ProductNames.h"
#include "journal/DayMovement.h"

#include <QDate>
#include <QStringList>

namespace tw {

// The day's movement for the station owner, one line each: per nozzle (with its product when
// the database answered) and per product, in litres with three decimals and the regional
// decimal separator, followed by notes on split series, unusable readings and fills not
// recorded yet. Without product names one line says why, and the report is by nozzle alone.
QStringList DayReportText(const QDate &day, const std::vector<NozzleDay> &nozzles,
                          const ProductNames &products, QChar decimalSeparator);

// The same figures as comma-separated values with "." as decimal point: a header, one row per
// nozzle ("bico") and, with product names, one per product ("produto").
QStringList DayReportCsv(const std::vector<NozzleDay> &nozzles, const ProductNames &products);

} // namespace tw
