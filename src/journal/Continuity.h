#pragma once

#include <QDateTime>
#include <optional>

namespace tw {

// How a fill's totaliser reading follows the previous usable reading of its nozzle. The numbers
// are kept in the journal: never renumber them.
enum class ContinuityKind {
    SeriesStart = 0, // no usable reading before it: the first fill of a nozzle, or the first
                     // usable reading after an unusable one
    Continues = 1,   // the reading moved by the fill's volume, within the tolerance
    Gap = 2,         // the reading moved by more: fuel left the pump with no fill recorded
    Surplus = 3,     // the reading moved by less: the fill says more than the pump counted
    Backwards = 4,   // the reading went back (a totaliser replaced or rolled over): a new series
    Unusable = 5,    // the reading or the volume is NaN, infinite or negative: nothing checked;
                     // after an unusable reading the next usable one starts a new series
};

// The end of a nozzle's series: its last usable reading and the fill that gave it.
struct SeriesEnd {
    double reading = 0;
    qint64 fillId = 0;
    QDateTime readAt;

    bool operator==(const SeriesEnd &) const = default;
};

// A fill's reading judged against the end of its nozzle's series.
struct Continuity {
    ContinuityKind kind = ContinuityKind::SeriesStart;
    // What it was compared with; none for a series start, and after an unusable reading.
    std::optional<SeriesEnd> previous;

    bool operator==(const Continuity &) const = default;
};

// A reading or volume the check can work with: finite and not negative.
bool UsableAmount(double value);

// How many decimals a value carries: those of its shortest form with at most 15 significant
// digits (1234.5 carries one, 1000 none).
int DecimalsOf(double value);

// The most a value may be off by rounding to the decimals it carries: half a unit of its last
// decimal (0.005 for 1234.56, 0.5 for 1000).
double RoundingOf(double value);

// Litres the reading moved beyond the fill's volume: reading − previous − volume. Positive when
// fuel is unaccounted for, negative when the fill says more than the pump counted.
double UnaccountedLitres(double previous, double reading, double volume);

// How many decimals litres worked out from these three numbers deserve: as many as the most
// precise of them carries.
int LitresDecimals(double previous, double reading, double volume);

// The decision for one fill. `toleranceLitres` is the station's own allowance; the rounding of
// the two readings and of the volume is added to it.
Continuity CheckContinuity(const std::optional<SeriesEnd> &previous, double reading, double volume,
                           double toleranceLitres);

} // namespace tw
