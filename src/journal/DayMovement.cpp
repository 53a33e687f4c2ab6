/*
 * Builds each nozzle's day from the fills read in it, oldest first. DayMovement groups the fills
 * by nozzle code, and add folds each one into its NozzleDay: it counts fills, recorded volume and
 * gaps, and it extends or opens series spans. A per-nozzle flag says whether the last span may be
 * extended, and an unusable reading clears it. ByProduct then sums the nozzles' figures under
 * product names.
 */
#include "journal/DayMovement.h"

namespace tw {

namespace {

// Whether a fill's reading carries on the series of the reading it was judged against.
bool carriesOn(const CheckedFill &fill) {
    // A fill kept without a judgement, or judged with nothing before it (a series start), has no
    // earlier reading to carry on.
    if (!fill.continuity || !fill.continuity->previous) {
        return false;
    }
    switch (fill.continuity->kind) {
    case ContinuityKind::Continues:
    case ContinuityKind::Gap:
    case ContinuityKind::Surplus:
    case ContinuityKind::Unusable: // an unusable volume: the reading still holds
        return true;
    case ContinuityKind::SeriesStart:
    case ContinuityKind::Backwards:
        return false;
    }
    // Reached only for a value outside the listed kinds, which then reads as not carrying on.
    return false;
}

double usableOrZero(double litres) {
    return UsableAmount(litres) ? litres : 0;
}

// Adds one fill to its nozzle's day. `open` says whether the last series may be carried on.
void add(NozzleDay &day, bool &open, const CheckedFill &fill) {
    ++day.fills;
    if (fill.state == FillState::Recorded) {
        day.recorded += usableOrZero(fill.volume);
    } else {
        ++day.notRecorded;
    }
    if (fill.continuity && fill.continuity->kind == ContinuityKind::Gap) {
        ++day.gaps;
    }
    // The reading says nothing, so the volume stands in for it, and the next usable reading must
    // open a new span.
    if (!UsableAmount(fill.reading)) {
        ++day.unusableFills;
        day.unusableLitres += usableOrZero(fill.volume);
        open = false;
        return;
    }
    // A fill kept before readings were judged carries on whatever came before it that day.
    if (open && (carriesOn(fill) || !fill.continuity)) {
        day.series.back().closing = fill.reading;
    } else if (carriesOn(fill)) {
        // Opens at the reading it was judged against, which may come from an earlier day: previous
        // 1000, reading 1040 gives the span {1000, 1040}.
        day.series.push_back({fill.continuity->previous->reading, fill.reading});
    } else {
        // A backwards reading, a series start, or an unjudged fill after a closed span: reading
        // 5020 with volume 20 opens at 5000, and an unusable volume gives a span of width zero.
        day.series.push_back({fill.reading - usableOrZero(fill.volume), fill.reading});
    }
    open = true;
}

} // namespace

// Spans {1000, 1040} and {5000, 5020} with 3 unusable litres give 3 + 40 + 20 = 63.
double NozzleDay::ByReadings() const {
    double litres = unusableLitres;
    for (const SeriesSpan &span : series) {
        litres += span.closing - span.opening;
    }
    return litres;
}

std::optional<double> NozzleDay::Opening() const {
    return series.empty() ? std::nullopt : std::optional(series.front().opening);
}

std::optional<double> NozzleDay::Closing() const {
    return series.empty() ? std::nullopt : std::optional(series.back().closing);
}

std::vector<NozzleDay> DayMovement(const std::vector<CheckedFill> &fills) {
    // The map orders the nozzles by code; operator[] value-initialises the flag to false, so a
    // nozzle's first fill never extends a span.
    std::map<QString, std::pair<NozzleDay, bool>> days;
    for (const CheckedFill &fill : fills) {
        auto &[day, open] = days[fill.nozzle];
        day.nozzle = fill.nozzle;
        add(day, open, fill);
    }
    std::vector<NozzleDay> ordered;
    for (auto &entry : days) {
        ordered.push_back(std::move(entry.second.first));
    }
    return ordered;
}

std::vector<ProductDay> ByProduct(const std::vector<NozzleDay> &nozzles,
                                  const std::map<QString, QString> &productOf,
                                  const QString &unknown) {
    std::map<QString, ProductDay> products;
    for (const NozzleDay &nozzle : nozzles) {
        const auto named = productOf.find(nozzle.nozzle);
        // A nozzle missing from productOf goes under unknown, and several nozzles may add into one
        // product.
        const QString &name = named == productOf.end() ? unknown : named->second;
        ProductDay &product = products[name];
        product.product = name;
        product.byReadings += nozzle.ByReadings();
        product.recorded += nozzle.recorded;
        product.fills += nozzle.fills;
    }
    std::vector<ProductDay> ordered;
    for (auto &entry : products) {
        ordered.push_back(entry.second);
    }
    return ordered;
}

} // namespace tw
