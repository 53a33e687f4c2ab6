// The price window's parts that need no database: nozzle codes, the code list, prices,
// error-file texts, the closing message and the list model.
#include "Caught.h"
#include "prices/PriceListModel.h"
#include "prices/PriceSend.h"
#include "prices/SendReport.h"
#include "store/ErrorFile.h"
#include "store/Failure.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <optional>

using tw::PriceListModel;

// NozzleNumber reads the code as hexadecimal in either letter case and with any number of digits,
// as long as the value fits one byte. Leading zeros add nothing, so "00FF" gives 255, and a single
// digit "F" gives 15.
TEST(NozzleNumber, ReadsTheCodeAsOneHexadecimalByte) {
    const std::vector<std::pair<QString, int>> cases = {
        {"00", 0},   {"01", 1},   {"0A", 10}, {"0a", 10},    {"10", 16},
        {"7F", 127}, {"ff", 255}, {"F", 15},  {"00FF", 255},
    };
    for (const auto &[code, number] : cases) {
        EXPECT_EQ(tw::NozzleNumber(code), number) << code.toStdString();
    }
}

// A "0x" prefix, a leading space and a minus sign are all refused, so only bare hexadecimal digits
// pass. Each refusal raises EConvertError, whose message quotes the code with a '$' put before it.
TEST(NozzleNumber, RefusesCodesThatAreNoHexadecimalNumber) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"", "'$' is not a valid integer value"},
        {"ZZ", "'$ZZ' is not a valid integer value"},
        {"0x1", "'$0x1' is not a valid integer value"},
        {" 1", "'$ 1' is not a valid integer value"},
        {"-1", "'$-1' is not a valid integer value"},
        {"1G", "'$1G' is not a valid integer value"},
    };
    for (const auto &[code, message] : cases) {
        const auto failure = twtest::Caught<tw::EConvertError>([&] { tw::NozzleNumber(code); });
        ASSERT_TRUE(failure) << "accepted " << code.toStdString();
        EXPECT_EQ(failure->message(), message);
    }
}

// Codes that are valid hexadecimal but exceed FF raise ERangeError rather than EConvertError, and
// the message quotes the code. The 24-digit case shows that a value too large even for a wide
// integer is still reported as out of range, not as a conversion failure.
TEST(NozzleNumber, RefusesCodesAboveOneByte) {
    for (const QString code : {"100", "1FF", "FFFFFFFFFFFFFFFFFFFFFF01"}) {
        const auto failure = twtest::Caught<tw::ERangeError>([&] { tw::NozzleNumber(code); });
        ASSERT_TRUE(failure) << "accepted " << code.toStdString();
        EXPECT_TRUE(failure->message().contains(code));
    }
}

// Numbers are joined with commas and zero-padded to two digits, with the sign outside the padding:
// -3 becomes "-03". Values of 100 and up, and the int extremes, keep all their digits. The minimum
// int is written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
TEST(CodeList, WritesEachCodeWithAtLeastTwoDigits) {
    EXPECT_EQ(tw::CodeList({5, 12}), QStringLiteral("05,12"));
    EXPECT_EQ(tw::CodeList({0}), QStringLiteral("00"));
    EXPECT_EQ(tw::CodeList({-3, 100, 2147483647}), QStringLiteral("-03,100,2147483647"));
    EXPECT_EQ(tw::CodeList({-2147483647 - 1}), QStringLiteral("-2147483648"));
}

// The stored price counts ten-thousandths of a currency unit, so UnitPrice divides by 10000: 58990
// gives 5.899 and -1 gives -0.0001.
TEST(UnitPrice, IsTheFixedPointAmountInCurrencyUnits) {
    EXPECT_EQ(tw::UnitPrice(58990), 5.899);
    EXPECT_EQ(tw::UnitPrice(34567), 3.4567);
    EXPECT_EQ(tw::UnitPrice(0), 0.0);
    EXPECT_EQ(tw::UnitPrice(-1), -0.0001);
}

// The line names the exception by its kind and falls back to "Exception" for a plain
// std::runtime_error. It ends with a lone carriage return and no line feed.
TEST(FailureLine, NamesTheKindAndEndsWithACarriageReturn) {
    EXPECT_EQ(tw::FailureLine(tw::EZSQLException(QStringLiteral("SQL Error: gone"))),
              QStringLiteral("EZSQLException error raised, with message : SQL Error: gone\r"));
    EXPECT_EQ(tw::FailureLine(std::runtime_error("bad")),
              QStringLiteral("Exception error raised, with message : bad\r"));
}

namespace {

// Fields are mark, product, description and price. Only the third row's mark is 1; the second
// row's 7 is an unmarked value.
std::vector<tw::PriceRow> SampleRows() {
    return {{0, 5, "GASOLINA", 58990}, {7, 12, "ETANOL", 34567}, {1, 20, "DIESEL", 0}};
}

} // namespace

TEST(PriceListModel, KeepsTheMarksAsCheckStatesAndPassesTheModelTester) {
    PriceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(SampleRows());
    // The spy is attached after setRows, so only the toggles and setData calls below are counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // a mark of 1 is checked; every other value (7 here) is not, and toggles to 1
    EXPECT_EQ(model.markedProducts(), (std::vector<qint32>{20}));
    // Row 1 goes from 7 to marked, row 2 from marked to unmarked, and row 0 from 0 to marked.
    // markedProducts then lists 5 and 12, in row order.
    model.toggle(1);
    model.toggle(2);
    model.toggle(0);
    EXPECT_EQ(model.markedProducts(), (std::vector<qint32>{5, 12}));
    EXPECT_EQ(
        model.index(0, PriceListModel::Status).data(Qt::CheckStateRole).value<Qt::CheckState>(),
        Qt::Checked);
    EXPECT_EQ(
        model.index(2, PriceListModel::Status).data(Qt::CheckStateRole).value<Qt::CheckState>(),
        Qt::Unchecked);
    // Each toggle emits one dataChanged, for the Status cell of its row, and the first one names
    // row 1.
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), model.index(1, PriceListModel::Status));

    // A CheckStateRole write to the Status cell is accepted and unmarks row 0. An EditRole write
    // to any other column is refused and leaves the marks as they were.
    EXPECT_TRUE(
        model.setData(model.index(0, PriceListModel::Status), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(0, PriceListModel::Produto), 9, Qt::EditRole));
    EXPECT_EQ(model.markedProducts(), (std::vector<qint32>{12}));

    model.toggle(-1);
    model.toggle(3);
    // The count goes from 3 to 4 only through the accepted setData above. The refused write and
    // both out-of-range toggles (-1 and 3) emit nothing.
    EXPECT_EQ(changed.size(), 4);

    model.setRows({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.markedProducts().empty());
}

TEST(PriceListModel, ShowsNoStatusTextAndNoEditableCell) {
    PriceListModel model;
    model.setRows(SampleRows());
    // the price as the regional settings write it, all its decimals, no group separator
    const bool comma = QLocale::system().name() == QLatin1String("pt_BR");
    // 12345678900 ten-thousandths is 1234567.89, shown with no group separator. Trailing zeros are
    // dropped, so 58990 shows as 5.899 and 0 as "0".
    const std::vector<std::pair<qint64, const char *>> prices = {
        {34567, comma ? "3,4567" : "3.4567"},
        {58990, comma ? "5,899" : "5.899"},
        {12345678900, comma ? "1234567,89" : "1234567.89"},
        {0, "0"},
    };
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_EQ(model.index(row, PriceListModel::Status).data().toString(), QString());
        for (int column = 0; column < model.columnCount(); ++column) {
            EXPECT_FALSE(model.flags(model.index(row, column)) & Qt::ItemIsEditable);
        }
    }
    EXPECT_EQ(model.index(1, PriceListModel::Produto).data().toString(), QStringLiteral("12"));
    EXPECT_EQ(model.index(1, PriceListModel::Descricao).data().toString(),
              QStringLiteral("ETANOL"));
    for (const auto &[preco, text] : prices) {
        // Each price replaces the whole list with one row, so row 0 always holds the price under
        // test.
        model.setRows({{0, 1, "P", preco}});
        EXPECT_EQ(model.index(0, PriceListModel::Preco).data().toString(), QString(text));
    }
    // Prices are right-aligned and vertically centred.
    EXPECT_EQ(model.index(0, PriceListModel::Preco).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
}

TEST(ClosingMessage, SaysWhichPumpsRefusedOrWereSkippedUnlessEveryPumpTookItsPrice) {
    struct Case {
        const char *name;
        tw::SendReport report;
        QString message;
    };
    const QString why = QStringLiteral("Os motivos estão no arquivo bomba.txt.");
    // Report fields are pumps, sent, refused, skipped and stopped. "Received" is sent minus
    // refused: 6 sent with 3 refused gives "3 de 9". After a stop, the message gives the sent
    // count itself ("5 de 64"). Refused and skipped pumps are listed in ascending order, with
    // singular or plural wording to match the count. The bomba.txt line is added whenever any pump
    // was refused or skipped.
    const std::vector<Case> cases = {
        {"every pump",
         {3, 3, {}, {}, false},
         "Todas as bombas dos produtos selecionados receberam as atualizações de preço."},
        {"one refused",
         {3, 3, {7}, {}, false},
         "Bombas que receberam as atualizações de preço: 2 de 3.\n"
         "1 bomba recusou o preço: 7.\n" +
             why},
        {"refused and skipped, listed in pump order",
         {9, 6, {105, 2, 31}, {9, 4, 6}, false},
         "Bombas que receberam as atualizações de preço: 3 de 9.\n"
         "3 bombas recusaram o preço: 2, 31, 105.\n"
         "3 bombas ficaram sem envio: 4, 6, 9.\n" +
             why},
        {"one skipped",
         {2, 1, {}, {12}, false},
         "Bombas que receberam as atualizações de preço: 1 de 2.\n"
         "1 bomba ficou sem envio: 12.\n" +
             why},
        {"stopped",
         {64, 5, {}, {}, true},
         "Envio de preços interrompido pelo operador.\nBombas enviadas: 5 de 64."},
        {"stopped after a refusal",
         {64, 5, {3}, {}, true},
         "Envio de preços interrompido pelo operador.\nBombas enviadas: 5 de 64.\n"
         "1 bomba recusou o preço: 3.\n" +
             why},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tw::ClosingMessage(c.report), c.message) << c.name;
    }
}
