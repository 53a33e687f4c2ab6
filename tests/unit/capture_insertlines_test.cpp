/*
 * Checks the two steps that turn a fill reading into the text of an insert into the bicos table.
 * DeriveFillValues takes the reading's date and time texts and its volume and totaliser doubles
 * into a FillValues. InsertStatementLines then combines those values with ids, nozzle, pulses,
 * cash day and shift into thirteen lines. Each case starts from twtest::SampleFill and overrides
 * only the fill fields it is about, so every expected value traces back to the case's own fields
 * and arguments.
 */
#include "capture/FillRecorder.h"
#include "store/Failure.h"
#include "store/Regional.h"

#include "Caught.h"
#include "capture_SampleFill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// The thirteen lines of the insert, for the values of one fill each.
TEST(capture_InsertStatementLines, ThirteenLinesWithoutBlanks) {
    // A case carries each argument of InsertStatementLines except the fill, plus the three fill
    // fields the statement reads (total, unit price, pulses), and the lines expected.
    struct Case {
        const char *what;
        qint32 id, origem, bico, pulsos, turno;
        qint64 valorTotal, valorUnitario;
        // Amounts in values are fixed point with four implied decimals: 123450 stands for 12.345
        // and 10050 for 1.005.
        tw::FillValues values;
        // Written as given, even 1899-12-30, which the second case calls having no cash day.
        QDate dataCaixa;
        // Joins hour, minute and second in the hora line: ':' gives 09:05:07 and '.' gives
        // 23.59.00.
        QChar timeSeparator;
        // The first line has no comma and each later one starts with its own, so the lines read in
        // order as one statement.
        QStringList expected;
    };
    // Ties round to the even last digit: valor_total 123550 is 12.355 and becomes 12.36,
    // valor_unitario 54985 is 5.4985 and becomes 5.498, quantidade 12.345 becomes 12.34, and
    // encerrante 1.005 becomes 1.00. In the second case valor_total -40 is -0.004, which rounds to
    // 0.00 with no minus, while -15000 keeps its sign as -1.500 and -1.50.
    const Case cases[] = {
        {"rounding on every amount",
         57,
         2,
         3,
         1234,
         2,
         123550,
         54985,
         {QDate(2024, 6, 5), QTime(9, 5, 7), 123450, 10050},
         QDate(2024, 6, 4),
         QLatin1Char(':'),
         {"insert into bicos set", "id=57", ",origem=2", ",data=\"2024-06-05\"",
          ",hora=\"09:05:07\"", ",bico=3", ",pulsos=1234", ",valor_unitario=5.498",
          ",quantidade=12.34", ",valor_total=12.36", ",encerrante=1.00",
          ",data_caixa=\"2024-06-04\"", ",turno_caixa=2"}},
        {"negative values, a zero that loses its sign, no cash day, another time separator",
         -1,
         -2,
         -3,
         -7,
         0,
         -40,
         -15000,
         {QDate(2024, 12, 31), QTime(23, 59, 0), -15000, 5000},
         QDate(1899, 12, 30),
         QLatin1Char('.'),
         {"insert into bicos set", "id=-1", ",origem=-2", ",data=\"2024-12-31\"",
          ",hora=\"23.59.00\"", ",bico=-3", ",pulsos=-7", ",valor_unitario=-1.500",
          ",quantidade=-1.50", ",valor_total=0.00", ",encerrante=0.50",
          ",data_caixa=\"1899-12-30\"", ",turno_caixa=0"}},
    };
    for (const Case &c : cases) {
        // A fresh sample each time, so no override from an earlier case carries into the next.
        tw::TFillReading fill = twtest::SampleFill();
        fill.valor_total = c.valorTotal;
        fill.valor_unitario = c.valorUnitario;
        fill.pulsos = c.pulsos;
        // The lists are compared whole, so an extra, missing or reordered line fails as surely as
        // a wrong value.
        EXPECT_EQ(tw::InsertStatementLines(c.id, c.origem, c.values, c.bico, fill, c.dataCaixa,
                                           c.turno, c.timeSeparator),
                  c.expected)
            << c.what;
    }
}

// The recorded date, time and fixed-point amounts from the record's texts and doubles, with
// the time the fill was read for texts that do not parse.
TEST(capture_DeriveFillValues, DatesTimesAndAmountsOrTheTimeRead) {
    // The read time is what data and hora fall back to when their texts do not parse.
    const QDateTime read(QDate(2024, 3, 15), QTime(8, 7, 6));
    // Texts are built with the system's own separators, so the parsed case parses under any
    // regional settings.
    const tw::Regional r = tw::Regional::System();
    // day and month alike: the order is another test's matter
    const QString may5 = QStringLiteral("05") + r.dateSeparator + "05" + r.dateSeparator + "2024";
    // Hours and minutes only, so the expected time has zero seconds.
    const QString at1234 = QStringLiteral("12") + r.timeSeparator + "34";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *what;
        QString data, hora;
        double quantidade, encerrante;
        std::optional<tw::FillValues> expected; // none: EInvalidOp
    };
    // 12.345 becomes 123450 and 1.005 becomes 10050. A NaN volume or an infinite totaliser has no
    // fixed-point form, so it throws instead of falling back like an unparsable text. With both
    // texts unparsable, both date and time come from the read time.
    const Case cases[] = {
        {"parsed texts", may5, at1234, 12.345, 1.005,
         tw::FillValues{QDate(2024, 5, 5), QTime(12, 34, 0), 123450, 10050}},
        {"texts that do not parse", QStringLiteral("99/99/9999"), QString(), 12.345, 1.005,
         tw::FillValues{read.date(), read.time(), 123450, 10050}},
        {"a volume that is not a number", may5, at1234, nan, 1.005, std::nullopt},
        {"an infinite totaliser", may5, at1234, 12.345, inf, std::nullopt},
    };
    for (const Case &c : cases) {
        tw::TFillReading fill = twtest::SampleFill();
        fill.data = c.data;
        fill.hora = c.hora;
        fill.quantidade = c.quantidade;
        fill.encerrante = c.encerrante;
        // A throwing case has no result to compare, so it only checks the throw.
        if (!c.expected) {
            EXPECT_TRUE(twtest::Caught<tw::EInvalidOp>([&] {
                tw::DeriveFillValues(fill, r, read);
            })) << c.what;
            continue;
        }
        const tw::FillValues v = tw::DeriveFillValues(fill, r, read);
        EXPECT_EQ(v.data, c.expected->data) << c.what;
        EXPECT_EQ(v.hora, c.expected->hora) << c.what;
        EXPECT_EQ(v.quantidade, c.expected->quantidade) << c.what;
        EXPECT_EQ(v.encerrante, c.expected->encerrante) << c.what;
    }
}

} // namespace
