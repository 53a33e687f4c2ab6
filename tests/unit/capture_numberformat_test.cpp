/*
 * Tests four number-to-text helpers. FormatGeneral gives the shortest text of a double at fifteen
 * significant digits. FormatFixedPoint shows a four-decimal fixed-point integer with zero to four
 * decimals. FormatDecimals shows a double at a set number of decimals. ToFixedPoint turns a double
 * into the fixed-point form. The fixed-point tests pin down ties going to the even neighbour, and
 * show that values with no fixed-point form throw EInvalidOp with a fixed kind and message.
 */
#include "capture/NumberFormat.h"
#include "store/Failure.h"
#include "store/Regional.h"

#include "Caught.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A double and the exact text expected when '.' is the separator.
struct GeneralCase {
    double value;
    const char *expected;
};

// Prints the expected text, which tells the rows apart better than the double does.
void PrintTo(const GeneralCase &c, std::ostream *os) {
    *os << c.expected;
}

class capture_FormatGeneral : public testing::TestWithParam<GeneralCase> {};

TEST_P(capture_FormatGeneral, ShortestTextWithFifteenDigits) {
    EXPECT_EQ(tw::FormatGeneral(GetParam().value, QLatin1Char('.')),
              QString::fromLatin1(GetParam().expected));
}

constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, capture_FormatGeneral,
    testing::Values(GeneralCase{125000 / 10000.0, "12.5"}, GeneralCase{0.0, "0"},
                    GeneralCase{-0.0, "0"}, GeneralCase{100, "100"}, GeneralCase{-12.5, "-12.5"},
                    GeneralCase{0.1 + 0.2, "0.3"}, GeneralCase{123456.789, "123456.789"},
                    // fixed down to 0.0001, exponent below it
                    GeneralCase{0.0001, "0.0001"}, GeneralCase{0.00012, "0.00012"},
                    GeneralCase{0.00005, "5E-5"}, GeneralCase{-0.00005, "-5E-5"},
                    GeneralCase{0.0000123, "1.23E-5"}, GeneralCase{1e-300, "1E-300"},
                    // fifteen integer digits stay fixed, sixteen do not
                    GeneralCase{999999999999999.0, "999999999999999"}, GeneralCase{1e15, "1E15"},
                    GeneralCase{1234567890123456.0, "1.23456789012346E15"},
                    // rounding to fifteen digits carries into a sixteenth integer digit
                    GeneralCase{999999999999999.9, "1E15"}, GeneralCase{1.5e20, "1.5E20"},
                    GeneralCase{-1.5e20, "-1.5E20"},
                    GeneralCase{std::numeric_limits<double>::max(), "1.79769313486232E308"},
                    GeneralCase{std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
                    GeneralCase{1.0 / 3, "0.333333333333333"},
                    GeneralCase{2.0 / 3, "0.666666666666667"}, GeneralCase{std::nan(""), "NAN"},
                    GeneralCase{kInf, "INF"}, GeneralCase{-kInf, "-INF"}));

// The log view takes the separator of the regional settings.
TEST(capture_FormatGeneralRegional, UsesTheLocalesDecimalSeparator) {
    // The expectation treats pt_BR as the one locale whose separator is a comma.
    const QChar point = tw::Regional::System().decimalSeparator;
    const bool comma = QLocale::system().name() == QLatin1String("pt_BR");
    EXPECT_EQ(tw::FormatGeneral(125000 / 10000.0, point), comma ? "12,5" : "12.5");
    // The separator is used in exponent form too.
    EXPECT_EQ(tw::FormatGeneral(1.5e20, point), comma ? "1,5E20" : "1.5E20");
}

// A fixed-point integer with four implied decimals, the number of decimals to show, and the text.
struct FixedCase {
    qint64 fixed;
    int decimals;
    const char *expected;
};

void PrintTo(const FixedCase &c, std::ostream *os) {
    *os << c.fixed << "/" << c.decimals;
}

class capture_FormatFixedPoint : public testing::TestWithParam<FixedCase> {};

TEST_P(capture_FormatFixedPoint, RoundsTiesToEvenOnTheInteger) {
    EXPECT_EQ(tw::FormatFixedPoint(GetParam().fixed, GetParam().decimals),
              QString::fromLatin1(GetParam().expected));
}

constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// Rounding works on the integer, with ties to the even last digit. 54985 at three decimals is
// 5.4985, so 5.498; 54995 is 5.4995, so 5.500; 5 is the tie 0.0005, so 0.000; -15 is -0.0015, so
// -0.002. A result of zero drops its sign, as -40 at two decimals gives 0.00. At the ends of
// qint64, kMin at four decimals shows exactly as -922337203685477.5808.
INSTANTIATE_TEST_SUITE_P(
    Amounts, capture_FormatFixedPoint,
    testing::Values(
        // unit prices, three decimals
        FixedCase{54985, 3, "5.498"}, FixedCase{54995, 3, "5.500"}, FixedCase{99995, 3, "10.000"},
        FixedCase{0, 3, "0.000"}, FixedCase{5, 3, "0.000"}, FixedCase{15, 3, "0.002"},
        FixedCase{-5, 3, "0.000"}, FixedCase{-15, 3, "-0.002"}, FixedCase{58990, 3, "5.899"},
        // the other amounts, two decimals
        FixedCase{123450, 2, "12.34"}, FixedCase{123550, 2, "12.36"}, FixedCase{-40, 2, "0.00"},
        FixedCase{-15000, 2, "-1.50"}, FixedCase{5000, 2, "0.50"}, FixedCase{50, 2, "0.00"},
        FixedCase{51, 2, "0.01"}, FixedCase{150, 2, "0.02"}, FixedCase{-50, 2, "0.00"},
        FixedCase{-51, 2, "-0.01"}, FixedCase{10000000000, 2, "1000000.00"},
        // the ends of the range
        FixedCase{kMin, 2, "-922337203685477.58"}, FixedCase{kMax, 2, "922337203685477.58"},
        FixedCase{kMin, 3, "-922337203685477.581"}, FixedCase{kMax, 3, "922337203685477.581"},
        FixedCase{kMin, 4, "-922337203685477.5808"}, FixedCase{kMin, 0, "-922337203685478"},
        // the other decimal counts
        FixedCase{12345, 4, "1.2345"}, FixedCase{25000, 0, "2"}, FixedCase{35000, 0, "4"}));

// Litres in a report: a fixed number of decimals, and no "-0.000" for what rounds to nothing.
TEST(capture_FormatDecimals, FixedDecimalsAndNoMinusOnZero) {
    // Excess binary digits vanish (42.345000000000027 gives 42.345), and values that round to zero
    // show no minus. 1234.5 is an exact tie and gives 1235, not the even 1234, unlike
    // FormatFixedPoint.
    const struct {
        double value;
        int decimals;
        const char *expected;
    } cases[] = {
        {42.345000000000027, 3, "42.345"},
        {22.22, 3, "22.220"},
        {-2.595, 3, "-2.595"},
        {-1e-13, 3, "0.000"},
        {-0.0004, 3, "0.000"},
        {-0.0005, 3, "-0.001"},
        {1234.5, 0, "1235"},
        {12, 2, "12.00"},
        {kInf, 3, "INF"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tw::FormatDecimals(c.value, c.decimals, QLatin1Char('.')),
                  QString::fromLatin1(c.expected))
            << c.value;
    }
    // Only the decimal point is replaced; the minus sign stays.
    EXPECT_EQ(tw::FormatDecimals(-22.22, 3, QLatin1Char(',')), QStringLiteral("-22,220"));
}

TEST(capture_FormatFixedPointDecimals, OnlyZeroToFourDecimals) {
    // Decimal counts outside 0 to 4 throw ERangeError rather than being clamped.
    EXPECT_THROW(tw::FormatFixedPoint(1, 5), tw::ERangeError);
    EXPECT_THROW(tw::FormatFixedPoint(1, -1), tw::ERangeError);
}

struct ToFixedCase {
    double value;
    qint64 expected;
};

void PrintTo(const ToFixedCase &c, std::ostream *os) {
    *os << c.expected;
}

class capture_ToFixedPoint : public testing::TestWithParam<ToFixedCase> {};

TEST_P(capture_ToFixedPoint, ExtendedProductRoundedToNearest) {
    EXPECT_EQ(tw::ToFixedPoint(GetParam().value), GetParam().expected);
}

// The value is multiplied by 10000 and rounded to nearest with ties to even. 0.03125 gives exactly
// 312.5, so 312; 0.09375 gives 937.5, so 938. 0.00004 gives 0.4, so 0; 0.00006 gives 0.6, so 1.
// 922337203685477.5 gives 9223372036854775000, just under the qint64 maximum.
INSTANTIATE_TEST_SUITE_P(
    Values, capture_ToFixedPoint,
    testing::Values(
        // 1.005 is held as slightly less than 1.005; extended precision still gives 10050
        ToFixedCase{1.005, 10050}, ToFixedCase{12.345, 123450}, ToFixedCase{5.4985, 54985},
        ToFixedCase{0.0, 0}, ToFixedCase{-1.5, -15000}, ToFixedCase{0.00004, 0},
        ToFixedCase{0.00006, 1},
        // products that are exact ties go to the even neighbour
        ToFixedCase{0.03125, 312}, ToFixedCase{0.09375, 938}, ToFixedCase{-0.03125, -312},
        // the largest magnitudes that still fit
        ToFixedCase{922337203685477.5, 9223372036854775000},
        ToFixedCase{-922337203685477.5, -9223372036854775000}));

// A volume held as slightly less than 1.005 reaches the statement as 1.00.
TEST(capture_ToFixedPointRange, SurvivesTheWayToTheStatement) {
    // 1.005 becomes 10050; at two decimals that is the tie 1.005, which goes to the even 1.00.
    EXPECT_EQ(tw::FormatFixedPoint(tw::ToFixedPoint(1.005), 2), "1.00");
}

TEST(capture_ToFixedPointRange, NoFixedPointFormIsAnInvalidOperation) {
    // NaN and the infinities have no fixed-point form, and neither do magnitudes whose product by
    // 10000 passes qint64: 922337203685477.625 gives 9223372036854776250, above
    // 9223372036854775807.
    for (const double value :
         {std::nan(""), kInf, -kInf, 1e300, -1e300, 922337203685477.625, -922337203685477.625}) {
        const auto e = twtest::Caught<tw::EInvalidOp>([&] { tw::ToFixedPoint(value); });
        ASSERT_TRUE(e) << value << ": nothing thrown";
        // The kind and the message are compared as exact strings.
        EXPECT_STREQ(e->kind(), "EInvalidOp");
        EXPECT_EQ(e->message(), "Invalid floating point operation");
    }
}

} // namespace
