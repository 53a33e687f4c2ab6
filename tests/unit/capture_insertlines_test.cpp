#include "capture/FillRecorder.h"
#include "store/Failure.h"
#include "store/Regional.h"

#include "Caught.h"
#include "capture_SampleFill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(capture_InsertStatementLines, ThirteenLinesWithoutBlanks) {
    const tw::TFillReading fill = twtest::SampleFill();
    const tw::FillValues values{QDate(2024, 6, 5), QTime(9, 5, 7), 123450, 10050};
    const QStringList expected{"insert into bicos set",
                               "id=57",
                               ",origem=2",
                               ",data=\"2024-06-05\"",
                               ",hora=\"09:05:07\"",
                               ",bico=3",
                               ",pulsos=1234",
                               ",valor_unitario=5.498",
                               ",quantidade=12.34",
                               ",valor_total=12.36",
                               ",encerrante=1.00",
                               ",data_caixa=\"2024-06-04\"",
                               ",turno_caixa=2"};
    EXPECT_EQ(
        tw::InsertStatementLines(57, 2, values, 3, fill, QDate(2024, 6, 4), 2, QLatin1Char(':')),
        expected);
}

TEST(capture_InsertStatementLines, NegativeValuesZeroDateAndOtherTimeSeparator) {
    tw::TFillReading fill = twtest::SampleFill();
    fill.valor_total = -40;       // rounds to zero: no sign
    fill.valor_unitario = -15000; // -1.5
    fill.pulsos = -7;
    const tw::FillValues values{QDate(2024, 12, 31), QTime(23, 59, 0), -15000, 5000};
    const QStringList lines = tw::InsertStatementLines(-1, -2, values, -3, fill,
                                                       QDate(1899, 12, 30), 0, QLatin1Char('.'));
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[1], "id=-1");
    EXPECT_EQ(lines[2], ",origem=-2");
    EXPECT_EQ(lines[4], ",hora=\"23.59.00\"");
    EXPECT_EQ(lines[5], ",bico=-3");
    EXPECT_EQ(lines[6], ",pulsos=-7");
    EXPECT_EQ(lines[7], ",valor_unitario=-1.500");
    EXPECT_EQ(lines[8], ",quantidade=-1.50");
    EXPECT_EQ(lines[9], ",valor_total=0.00");
    EXPECT_EQ(lines[10], ",encerrante=0.50");
    EXPECT_EQ(lines[11], ",data_caixa=\"1899-12-30\"");
    EXPECT_EQ(lines[12], ",turno_caixa=0");
}

const QDateTime kNow(QDate(2024, 3, 15), QTime(8, 7, 6));

TEST(capture_DeriveFillValues, ParsedDateAndTimeAndFixedPointAmounts) {
    tw::TFillReading fill = twtest::SampleFill();
    const tw::Regional r = tw::Regional::System();
    // day and month alike: the order is another test's matter
    fill.data = QStringLiteral("05") + r.dateSeparator + "05" + r.dateSeparator + "2024";
    fill.hora = QStringLiteral("12") + r.timeSeparator + "34";
    const tw::FillValues v = tw::DeriveFillValues(fill, r, kNow);
    EXPECT_EQ(v.data, QDate(2024, 5, 5));
    EXPECT_EQ(v.hora, QTime(12, 34, 0));
    EXPECT_EQ(v.quantidade, 123450);
    EXPECT_EQ(v.encerrante, 10050);
}

TEST(capture_DeriveFillValues, UnparsableDateAndTimeTakeNow) {
    tw::TFillReading fill = twtest::SampleFill();
    fill.data = QStringLiteral("99/99/9999");
    fill.hora = QString();
    const tw::FillValues v = tw::DeriveFillValues(fill, tw::Regional::System(), kNow);
    EXPECT_EQ(v.data, kNow.date());
    EXPECT_EQ(v.hora, kNow.time());
}

TEST(capture_DeriveFillValues, AmountWithoutFixedPointFormFails) {
    tw::TFillReading fill = twtest::SampleFill();
    fill.quantidade = std::nan("");
    EXPECT_TRUE(twtest::Caught<tw::EInvalidOp>(
        [&] { tw::DeriveFillValues(fill, tw::Regional::System(), kNow); }));
    fill = twtest::SampleFill();
    fill.encerrante = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(twtest::Caught<tw::EInvalidOp>(
        [&] { tw::DeriveFillValues(fill, tw::Regional::System(), kNow); }));
}

} // namespace
