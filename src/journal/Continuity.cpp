#include "journal/Continuity.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace tw {

namespace {

constexpr int kSignificantDigits = 15;

// What the subtraction of doubles of this size may be off by: a few units of their last bit,
// far below any decimal a reading carries, so a value exactly at the tolerance stays inside.
double arithmeticSlack(double a, double b, double c) {
    const double largest = std::max({std::abs(a), std::abs(b), std::abs(c), 1.0});
    return 16 * std::numeric_limits<double>::epsilon() * largest;
}

} // namespace

bool UsableAmount(double value) {
    return std::isfinite(value) && value >= 0;
}

int DecimalsOf(double value) {
    if (!std::isfinite(value) || value == 0) {
        return 0;
    }
    // d.ddddddddddddddE±x: the digits without trailing zeros, and the exponent of the first.
    std::array<char, 64> buffer{};
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::abs(value),
                      std::chars_format::scientific, kSignificantDigits - 1);
    if (ec != std::errc()) {
        return 0;
    }
    const char *e = std::find(buffer.data(), end, 'e');
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);
    int digits = 0;
    int significant = 0;
    for (const char *p = buffer.data(); p < e; ++p) {
        if (*p != '.') {
            ++digits;
            if (*p != '0') {
                significant = digits;
            }
        }
    }
    return std::max(0, significant - 1 - exponent);
}

double RoundingOf(double value) {
    return 0.5 * std::pow(10.0, -DecimalsOf(value));
}

double UnaccountedLitres(double previous, double reading, double volume) {
    return reading - previous - volume;
}

int LitresDecimals(double previous, double reading, double volume) {
    return std::max({DecimalsOf(previous), DecimalsOf(reading), DecimalsOf(volume)});
}

Continuity CheckContinuity(const std::optional<SeriesEnd> &previous, double reading, double volume,
                           double toleranceLitres) {
    if (!UsableAmount(reading)) {
        return {ContinuityKind::Unusable, previous};
    }
    if (!previous) {
        return {ContinuityKind::SeriesStart, std::nullopt};
    }
    const double before = previous->reading;
    if (UsableAmount(volume) && reading >= before &&
        std::abs(UnaccountedLitres(before, reading, volume)) <=
            toleranceLitres + arithmeticSlack(before, reading, volume)) {
        // within the station's own allowance: the numbers' rounding can only widen it
        return {ContinuityKind::Continues, previous};
    }
    const double slack = arithmeticSlack(before, reading, 0);
    const double readings = toleranceLitres + RoundingOf(before) + RoundingOf(reading);
    if (reading < before - readings - slack) {
        return {ContinuityKind::Backwards, previous};
    }
    if (!UsableAmount(volume)) {
        return {ContinuityKind::Unusable, previous}; // the reading itself still holds
    }
    const double tolerance =
        readings + RoundingOf(volume) + arithmeticSlack(before, reading, volume);
    const double litres = UnaccountedLitres(before, reading, volume);
    if (litres > tolerance) {
        return {ContinuityKind::Gap, previous};
    }
    if (litres < -tolerance) {
        return {ContinuityKind::Surplus, previous};
    }
    return {ContinuityKind::Continues, previous};
}

} // namespace tw
