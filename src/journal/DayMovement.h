#pragma once

#include "journal/Journal.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace tw {

// A stretch of one nozzle's readings within a day that follow one another: from the reading
// before its first fill to the reading of its last.
struct SeriesSpan {
    double opening = 0;
    double closing = 0;

    bool operator==(const SeriesSpan &) const = default;
};

// One nozzle's day, as its totaliser readings and its fills tell it.
struct NozzleDay {
    QString nozzle;
    // A series opens at the reading before the day's first fill; one started in the day (a
    // reset, the first fill ever, the first usable reading after an unusable one) opens at its
    // first reading less that fill's volume, the one measure of that fill there is.
    std::vector<SeriesSpan> series;
    // Fills whose reading was unusable are counted by their volume in the litres by readings.
    int unusableFills = 0;
    double unusableLitres = 0;
    double recorded = 0; // volumes of the fills recorded in bicos
    int fills = 0;       // fills read in the day
    int notRecorded = 0; // of them, not recorded (yet)
    int gaps = 0;

    // The sum of each series' closing less its opening, and the unusable fills' volumes.
    double ByReadings() const;
    double Difference() const { return ByReadings() - recorded; }
    std::optional<double> Opening() const;
    std::optional<double> Closing() const;
};

// The day's nozzles in the order of their codes, from the fills read in the day (oldest first).
std::vector<NozzleDay> DayMovement(const std::vector<CheckedFill> &fills);

// The nozzles' figures added up by product.
struct ProductDay {
    QString product;
    double byReadings = 0;
    double recorded = 0;
    int fills = 0;

    double Difference() const { return byReadings - recorded; }
};

// Products in the order of their names; a nozzle missing from `productOf` is put under
// `unknown`.
std::vector<ProductDay> ByProduct(const std::vector<NozzleDay> &nozzles,
                                  const std::map<QString, QString> &productOf,
                                  const QString &unknown);

} // namespace tw
