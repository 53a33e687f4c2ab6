// A day's movement per nozzle and per product, from the fills as the journal judged them.
#include "QtPrinters.h"
#include "journal/DayMovement.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// One nozzle's day: the reading before the day opens it; a reset splits it into two series;
// an unusable reading is counted by its fill's volume; fills not recorded are not in the
// recorded litres.
TEST(DayMovement, AddsEachSeriesAndCountsUnusableReadingsByVolume) {
    using K = tw::ContinuityKind;
    const auto fill = [](qint64 id, const char *nozzle, double reading, double volume,
                         tw::FillState state, std::optional<tw::Continuity> continuity) {
        tw::CheckedFill f;
        f.id = id;
        f.nozzle = QString::fromLatin1(nozzle);
        f.reading = reading;
        f.volume = volume;
        f.state = state;
        f.continuity = continuity;
        return f;
    };
    const auto after = [](K kind, double previous) {
        return tw::Continuity{kind, tw::SeriesEnd{previous, 0, {}}};
    };
    const auto recorded = tw::FillState::Recorded;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<tw::CheckedFill> fills = {
        fill(1, "02", 2000, 10, recorded, after(K::Continues, 1990)),
        fill(2, "01", 1010, 10, recorded, after(K::Continues, 1000)),
        fill(3, "01", 1035, 20, recorded, after(K::Gap, 1010)),     // 5 L unaccounted
        fill(4, "01", 12, 12, recorded, after(K::Backwards, 1035)), // a new totaliser
        fill(5, "01", 20, 8, tw::FillState::Pending, after(K::Continues, 12)),
        fill(6, "01", nan, 7, recorded, after(K::Unusable, 20)),             // by its volume
        fill(7, "01", 40, 13, recorded, tw::Continuity{K::SeriesStart, {}}), // opens at 27
    };
    const std::vector<tw::NozzleDay> days = tw::DayMovement(fills);
    ASSERT_EQ(days.size(), 2u);
    const tw::NozzleDay &one = days[0];
    EXPECT_EQ(one.nozzle, QStringLiteral("01"));
    EXPECT_EQ(one.series, (std::vector<tw::SeriesSpan>{{1000, 1035}, {0, 20}, {27, 40}}));
    EXPECT_EQ(one.Opening(), 1000);
    EXPECT_EQ(one.Closing(), 40);
    EXPECT_EQ(one.unusableFills, 1);
    EXPECT_DOUBLE_EQ(one.ByReadings(), 35 + 20 + 7 + 13);
    EXPECT_DOUBLE_EQ(one.recorded, 10 + 20 + 12 + 7 + 13);
    EXPECT_DOUBLE_EQ(one.Difference(), 5 + 8);
    EXPECT_EQ(one.fills, 6);
    EXPECT_EQ(one.notRecorded, 1);
    EXPECT_EQ(one.gaps, 1);
    EXPECT_EQ(days[1].series, (std::vector<tw::SeriesSpan>{{1990, 2000}}));

    const std::vector<tw::ProductDay> products = tw::ByProduct(
        days, {{QStringLiteral("02"), QStringLiteral("Etanol")}}, QStringLiteral("(sem produto)"));
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0].product, QStringLiteral("(sem produto)"));
    EXPECT_EQ(products[1].product, QStringLiteral("Etanol"));
    EXPECT_DOUBLE_EQ(products[1].byReadings, 10);
    EXPECT_EQ(products[0].fills, 6);
}

} // namespace
