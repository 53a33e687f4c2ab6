/*
 * Runs StrToIntOpt over a table of texts, each paired with the qint32 it should give or with none.
 * Accepted forms are an optional sign followed by decimal digits (leading zeros allowed), or
 * hexadecimal after '$', '0x' or '0X' in either letter case. Rejected are values outside 32 bits,
 * empty texts and bare prefixes, doubled signs or prefixes, a sign after '$', spaces anywhere,
 * decimal points, and digits of other scripts.
 */
#include "capture/IntegerText.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One row of the table: the UTF-16 text and the result expected.
struct IntCase {
    const char16_t *text;
    std::optional<qint32> expected;
};

// Lets gtest show a failing row as its quoted text.
void PrintTo(const IntCase &c, std::ostream *os) {
    *os << '"' << QString::fromUtf16(c.text).toStdString() << '"';
}

class capture_StrToIntOpt : public testing::TestWithParam<IntCase> {};

TEST_P(capture_StrToIntOpt, DecimalOrHexadecimalWithinThirtyTwoBits) {
    EXPECT_EQ(tw::StrToIntOpt(QString::fromUtf16(GetParam().text)), GetParam().expected);
}

// A named nullopt, so the rejected rows line up with the accepted ones.
constexpr std::nullopt_t kNone = std::nullopt;

// The minimum is written -2147483647 - 1 because the literal 2147483648 does not fit in an int
// before it is negated.
INSTANTIATE_TEST_SUITE_P(
    Texts, capture_StrToIntOpt,
    testing::Values(IntCase{u"0", 0}, IntCase{u"123", 123}, IntCase{u"-123", -123},
                    IntCase{u"+7", 7}, IntCase{u"0008", 8}, IntCase{u"$0A", 10},
                    IntCase{u"$10", 16}, IntCase{u"$ff", 255}, IntCase{u"0x1F", 31},
                    IntCase{u"0X1f", 31}, IntCase{u"-$10", -16}, IntCase{u"2147483647", 2147483647},
                    IntCase{u"-2147483648", -2147483647 - 1}, IntCase{u"$7FFFFFFF", 2147483647},
                    IntCase{u"-$80000000", -2147483647 - 1},
                    // out of range
                    IntCase{u"2147483648", kNone}, IntCase{u"-2147483649", kNone},
                    IntCase{u"$80000000", kNone}, IntCase{u"99999999999999999999", kNone},
                    IntCase{u"$FFFFFFFFFFFFFFFFFF", kNone},
                    // not a number
                    IntCase{u"", kNone}, IntCase{u"$", kNone}, IntCase{u"-", kNone},
                    IntCase{u"0x", kNone}, IntCase{u"$1G", kNone}, IntCase{u"12a", kNone},
                    IntCase{u"$$1", kNone}, IntCase{u"$0x1", kNone}, IntCase{u"--1", kNone},
                    IntCase{u"$-1", kNone}, IntCase{u"x1", kNone}, IntCase{u" 1", kNone},
                    IntCase{u"1 ", kNone}, IntCase{u"1 2", kNone}, IntCase{u"1.0", kNone},
                    // digits of other scripts are not digits here
                    IntCase{u"\u0663", kNone}, IntCase{u"\uFF11", kNone}));

} // namespace
