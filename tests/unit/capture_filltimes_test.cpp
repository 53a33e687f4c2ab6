/*
 * Checks that fill dates and times read from text follow the regional date order and separators,
 * falling back to a given day or time when the text does not parse. It also checks that SQL date
 * and time strings come out zero-padded. A helper builds a Regional from an order and two
 * separators. Parameterised cases run each text through ParseFillDate or ParseFillTime against a
 * fixed reference day and time, so two-digit years and fallbacks do not depend on the clock.
 */
#include "capture/FillTimes.h"
#include "store/Regional.h"

#include <gtest/gtest.h>

namespace {

// Sets the date order, the date separator and the time separator; every other field keeps its
// default.
tw::Regional regional(const char *order, char dateSeparator, char timeSeparator = ':') {
    tw::Regional r;
    r.dateOrder = QString::fromLatin1(order);
    r.dateSeparator = QLatin1Char(dateSeparator);
    r.timeSeparator = QLatin1Char(timeSeparator);
    return r;
}

// Passed to the parsers as the fallback. Two-digit years are also placed relative to kToday.
const QDate kToday(2024, 3, 15);
const QTime kNow(8, 7, 6);

struct DateCase {
    const char *order;
    char separator;
    const char *text;
    QDate expected; // invalid: today's date
};

void PrintTo(const DateCase &c, std::ostream *os) {
    *os << c.order << " \"" << c.text << '"';
}

class capture_ParseFillDate : public testing::TestWithParam<DateCase> {};

TEST_P(capture_ParseFillDate, ShortDateOrTodayWhenItDoesNotParse) {
    const DateCase &c = GetParam();
    // A case with an invalid expected date expects the fallback, kToday.
    const QDate expected = c.expected.isValid() ? c.expected : kToday;
    EXPECT_EQ(
        tw::ParseFillDate(QString::fromLatin1(c.text), regional(c.order, c.separator), kToday),
        expected);
}

// With today in 2024 the window runs from 1974 to 2073, so '74' gives 1974 and '73' gives 2073,
// and a missing year takes today's. Years have one, two or four digits and the day at most two.
// Each part must be in range and be split only by the regional separator.
INSTANTIATE_TEST_SUITE_P(
    Texts, capture_ParseFillDate,
    testing::Values(DateCase{"DMY", '/', "05/06/2024", QDate(2024, 6, 5)},
                    DateCase{"DMY", '/', "5/6/24", QDate(2024, 6, 5)},
                    DateCase{"DMY", '/', " 05/06/2024 ", QDate(2024, 6, 5)},
                    DateCase{"DMY", '/', "29/02/2024", QDate(2024, 2, 29)},
                    DateCase{"DMY", '/', "05/06", QDate(2024, 6, 5)},
                    // two-digit years fall in the hundred years from 50 years before today
                    DateCase{"DMY", '/', "31/12/99", QDate(1999, 12, 31)},
                    DateCase{"DMY", '/', "01/01/74", QDate(1974, 1, 1)},
                    DateCase{"DMY", '/', "01/01/73", QDate(2073, 1, 1)},
                    DateCase{"DMY", '/', "01/01/0", QDate(2000, 1, 1)},
                    DateCase{"MDY", '/', "05/06/2024", QDate(2024, 5, 6)},
                    DateCase{"MDY", '/', "12/31/24", QDate(2024, 12, 31)},
                    DateCase{"MDY", '/', "06/05", QDate(2024, 6, 5)},
                    DateCase{"YMD", '-', "2024-06-05", QDate(2024, 6, 5)},
                    DateCase{"YMD", '-', "24-6-5", QDate(2024, 6, 5)},
                    DateCase{"YMD", '-', "06-05", QDate(2024, 6, 5)},
                    DateCase{"DMY", '.', "05.06.2024", QDate(2024, 6, 5)},
                    // no valid date
                    DateCase{"DMY", '/', "", {}}, DateCase{"DMY", '/', "garbage", {}},
                    DateCase{"DMY", '/', "31/02/2024", {}}, DateCase{"DMY", '/', "29/02/2023", {}},
                    DateCase{"DMY", '/', "00/06/2024", {}}, DateCase{"DMY", '/', "05/13/2024", {}},
                    DateCase{"DMY", '/', "05-06-2024", {}},
                    DateCase{"DMY", '/', "05/06/2024/1", {}},
                    DateCase{"DMY", '/', "005/06/2024", {}}, DateCase{"DMY", '/', "05/06/202", {}},
                    DateCase{"DMY", '/', "05/06/20245", {}}, DateCase{"DMY", '/', "05/06/0000", {}},
                    DateCase{"DMY", '/', "05/06/-24", {}}, DateCase{"DMY", '/', "5/6/24x", {}},
                    DateCase{"DMY", '/', "05/ 6/2024", {}}, DateCase{"DMY", '/', "05//2024", {}},
                    DateCase{"DMY", '/', "05", {}}, DateCase{"MDY", '/', "13/06/2024", {}}));

struct TimeCase {
    char separator;
    const char *text;
    QTime expected; // invalid: now
};

void PrintTo(const TimeCase &c, std::ostream *os) {
    *os << '"' << c.text << '"';
}

class capture_ParseFillTime : public testing::TestWithParam<TimeCase> {};

TEST_P(capture_ParseFillTime, TimeOfDayOrNowWhenItDoesNotParse) {
    const TimeCase &c = GetParam();
    // A case with an invalid expected time expects the fallback, kNow.
    const QTime expected = c.expected.isValid() ? c.expected : kNow;
    EXPECT_EQ(
        tw::ParseFillTime(QString::fromLatin1(c.text), regional("DMY", '/', c.separator), kNow),
        expected);
}

// Hours and minutes are required and seconds are optional, each within range. Only the regional
// separator splits the parts, so '12.34' parses only when '.' is the time separator.
INSTANTIATE_TEST_SUITE_P(
    Texts, capture_ParseFillTime,
    testing::Values(
        TimeCase{':', "12:34", QTime(12, 34, 0)}, TimeCase{':', "12:34:56", QTime(12, 34, 56)},
        TimeCase{':', "9:05", QTime(9, 5, 0)}, TimeCase{':', "00:00", QTime(0, 0, 0)},
        TimeCase{':', "23:59:59", QTime(23, 59, 59)}, TimeCase{':', " 12:34 ", QTime(12, 34, 0)},
        TimeCase{'.', "12.34", QTime(12, 34, 0)},
        // no valid time
        TimeCase{':', "", {}}, TimeCase{':', "ab:cd", {}}, TimeCase{':', "12", {}},
        TimeCase{':', "24:00", {}}, TimeCase{':', "12:60", {}}, TimeCase{':', "12:34:60", {}},
        TimeCase{':', "12:34:56:00", {}}, TimeCase{':', "12.34", {}}, TimeCase{':', "-1:30", {}},
        TimeCase{':', "123:4", {}}, TimeCase{':', "12:", {}}, TimeCase{':', "12: 4", {}}));

// The date order comes from the regional settings: en_US reads month first, pt_BR day first.
TEST(capture_FillTimesRegional, DateOrderFollowsTheLocale) {
    // Uses the machine's own settings, so the expectations depend on whether the system locale is
    // pt_BR. When the month comes first, '13/06/24' has no month 13 and falls back to kToday.
    const tw::Regional system = tw::Regional::System();
    const bool dayFirst = QLocale::system().name() == QLatin1String("pt_BR");
    EXPECT_EQ(tw::ParseFillDate(QStringLiteral("05/06/2024"), system, kToday),
              dayFirst ? QDate(2024, 6, 5) : QDate(2024, 5, 6));
    EXPECT_EQ(tw::ParseFillDate(QStringLiteral("13/06/24"), system, kToday),
              dayFirst ? QDate(2024, 6, 13) : kToday);
    EXPECT_EQ(tw::ParseFillTime(QStringLiteral("12:34"), system, kNow), QTime(12, 34, 0));
    // Without a separator the text does not parse, and the fallback time comes back.
    EXPECT_EQ(tw::ParseFillTime(QStringLiteral("1234"), system, kNow), kNow);
}

// Dates always use hyphens and a four-digit zero-padded year, so year 987 gives '0987'. Times use
// the separator passed in, pad each part to two digits and drop milliseconds.
TEST(capture_SqlDateTime, FixedHyphensAndTheRegionalTimeSeparator) {
    EXPECT_EQ(tw::FormatSqlDate(QDate(2024, 6, 5)), "2024-06-05");
    EXPECT_EQ(tw::FormatSqlDate(QDate(1899, 12, 30)), "1899-12-30");
    EXPECT_EQ(tw::FormatSqlDate(QDate(987, 1, 2)), "0987-01-02");
    EXPECT_EQ(tw::FormatSqlTime(QTime(9, 5, 7), QLatin1Char(':')), "09:05:07");
    EXPECT_EQ(tw::FormatSqlTime(QTime(23, 59, 0, 999), QLatin1Char('.')), "23.59.00");
}

} // namespace
