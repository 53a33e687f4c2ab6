/*
 * Unit tests that fix how a store field converts its raw bytes: NULL versus empty text,
 * fixed-point currency parsed exactly from decimal text, 32-bit integers, dates and times, and
 * UTF-8 strings. Each case builds a Field through the helper below and reads it through a single
 * accessor. Bad input is expected to raise EConvertError, and its message quotes the offending
 * text.
 */
#include "store/Failure.h"
#include "store/Field.h"

#include "Caught.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// Builds a field with a fixed name. std::nullopt stands for a database NULL, while any byte array,
// even an empty one, is a present value.
tw::Field field(std::optional<QByteArray> value) {
    return tw::Field("f", std::move(value));
}

// A NULL field never throws. Integer and currency read 0, the string is empty and the date is
// midnight of 1899-12-30.
TEST(store_FieldNull, ReadsAsZeroEmptyOrTheZeroDate) {
    const tw::Field f = field(std::nullopt);
    EXPECT_TRUE(f.IsNull());
    EXPECT_EQ(f.AsInteger(), 0);
    EXPECT_EQ(f.AsCurrency(), 0);
    EXPECT_TRUE(f.AsString().isEmpty());
    EXPECT_EQ(f.AsDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

TEST(store_FieldNull, EmptyTextIsNotNull) {
    const tw::Field f = field(QByteArray(""));
    EXPECT_FALSE(f.IsNull());
    EXPECT_TRUE(f.AsString().isEmpty());
}

struct CurrencyCase {
    const char *text;
    qint64 expected;
};

class store_FieldCurrency : public testing::TestWithParam<CurrencyCase> {};

// Currency is a count of ten-thousandths held in a qint64, so 5.899 expects 58990. Digits past the
// fourth round half away from zero: 1.23455 gives 12346 and -1.23455 gives -12346. Exponent forms,
// surrounding spaces and a trailing dot are all accepted, and the largest accepted magnitude is
// exactly qint64's maximum.
TEST_P(store_FieldCurrency, ExactFromTheDecimalText) {
    EXPECT_EQ(field(QByteArray(GetParam().text)).AsCurrency(), GetParam().expected)
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, store_FieldCurrency,
    testing::Values(CurrencyCase{"5.8990", 58990}, CurrencyCase{"5.899", 58990},
                    CurrencyCase{"-5.8990", -58990}, CurrencyCase{"0.0001", 1},
                    CurrencyCase{"-0.0001", -1}, CurrencyCase{"12", 120000}, CurrencyCase{"0", 0},
                    CurrencyCase{"4.1", 41000},
                    // the float nearest 4.1 would give 40999 when truncated
                    CurrencyCase{"1.23456", 12346}, CurrencyCase{"1.23454", 12345},
                    CurrencyCase{"1.23455", 12346}, CurrencyCase{"-1.23455", -12346},
                    CurrencyCase{"0.00004999", 0}, CurrencyCase{"2.99999", 30000},
                    CurrencyCase{"99999999999.9999", 999999999999999},
                    CurrencyCase{"922337203685477.5807", std::numeric_limits<qint64>::max()},
                    CurrencyCase{"-922337203685477.5807", -std::numeric_limits<qint64>::max()},
                    CurrencyCase{"1.5e-05", 0}, CurrencyCase{"1.5e-04", 2},
                    CurrencyCase{"5.899e0", 58990}, CurrencyCase{" 7.25 ", 72500},
                    CurrencyCase{"5.", 50000}, CurrencyCase{"-0.5", -5000},
                    CurrencyCase{"99999999999999.9999", 999999999999999999},
                    CurrencyCase{"123456789012345.6789", 1234567890123456789}));

// The first count past qint64's maximum (…5808) and an exponent too large fail the same way as
// text with no number. Empty text also fails here, even though it is not NULL.
TEST(store_FieldCurrency, TextThatIsNoAmountIsAConversionFailure) {
    for (const char *text : {"abc", "", "1.2.3", "12x", "922337203685477.5808", "1e400"}) {
        const auto e =
            twtest::Caught<tw::EConvertError>([&] { (void)field(QByteArray(text)).AsCurrency(); });
        ASSERT_TRUE(e) << "no failure for '" << text << "'";
        EXPECT_EQ(e->message(), QStringLiteral("'%1' is not a valid currency value").arg(text));
    }
}

struct IntegerCase {
    const char *text;
    qint32 expected;
};

class store_FieldInteger : public testing::TestWithParam<IntegerCase> {};

// Fractions are cut toward zero rather than rounded, so 12.9 and -12.9 give 12 and -12. The
// smallest value is written as -2147483647 - 1 so the expected value stays an int.
TEST_P(store_FieldInteger, ThirtyTwoBitWholeNumber) {
    EXPECT_EQ(field(QByteArray(GetParam().text)).AsInteger(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, store_FieldInteger,
                         testing::Values(IntegerCase{"42", 42}, IntegerCase{"-7", -7},
                                         IntegerCase{"2147483647", 2147483647},
                                         IntegerCase{"-2147483648", -2147483647 - 1},
                                         IntegerCase{"12.9", 12}, IntegerCase{"-12.9", -12}));

// One past either end of the 32-bit range fails with the same message as non-numeric text.
TEST(store_FieldInteger, OutOfRangeOrNotANumberNamesTheText) {
    for (const char *text : {"2147483648", "-2147483649", "abc", "1G"}) {
        const auto e =
            twtest::Caught<tw::EConvertError>([&] { (void)field(QByteArray(text)).AsInteger(); });
        ASSERT_TRUE(e) << "no failure for '" << text << "'";
        EXPECT_EQ(e->message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

// A date alone reads as midnight, and a time alone lands on 1899-12-30. The all-zero date maps to
// ZeroDateTime instead of failing.
TEST(store_FieldDateTime, DateAtMidnightDateTimeAndZeroDate) {
    EXPECT_EQ(field(QByteArray("2024-02-29")).AsDateTime(),
              QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    EXPECT_EQ(field(QByteArray("2024-02-29 23:59:58")).AsDateTime(),
              QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    EXPECT_EQ(field(QByteArray("0000-00-00")).AsDateTime(), tw::Field::ZeroDateTime());
    EXPECT_EQ(field(QByteArray("12:34:56")).AsDateTime(),
              QDateTime(QDate(1899, 12, 30), QTime(12, 34, 56)));
    EXPECT_THROW((void)field(QByteArray("not a date")).AsDateTime(), tw::EConvertError);
}

// Bytes are decoded as UTF-8. An embedded zero byte is kept because the length 3 is passed
// explicitly rather than stopping at the terminator.
TEST(store_FieldString, Utf8BytesBecomeUnicode) {
    EXPECT_EQ(field(QByteArray("\xc3\x93leo Diesel S10")).AsString(),
              QStringLiteral("Óleo Diesel S10"));
    EXPECT_EQ(field(QByteArray("a\0b", 3)).AsString(), QString::fromUtf8("a\0b", 3));
}

} // namespace
