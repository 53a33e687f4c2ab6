// "Enviar Precos": what reaches the module, the log view, the error file and the operator.
#include "prices_fixture.h"

#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>

using namespace pricestest;
using tw::PriceListModel;
using Call = tw::FakeModule::PriceCall;

namespace {

const QString kAllSent =
    QStringLiteral("Todas as bombas dos produtos selecionados receberam as atualizações de preço.");
const QString kNoPumps = QStringLiteral("Nenhuma bomba encontrada com os produtos selecionados.");

// The calls of one product arrive in the server's order: compare them as a set.
std::vector<Call> Sorted(std::vector<Call> calls) {
    std::sort(calls.begin(), calls.end(),
              [](const Call &a, const Call &b) { return a.nozzle < b.nozzle; });
    return calls;
}

std::vector<Call> Slice(const std::vector<Call> &calls, std::size_t from, std::size_t count) {
    if (from + count > calls.size()) {
        ADD_FAILURE() << "only " << calls.size() << " calls";
        return {};
    }
    return {calls.begin() + static_cast<std::ptrdiff_t>(from),
            calls.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

void ExpectOnePlainBox(const std::vector<tw::Dialogs::Shown> &boxes, const QString &text) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Pistalon"));
    EXPECT_EQ(boxes[0].icon, tw::Dialogs::Icon::None);
}

} // namespace

TEST_F(PriceWindowTest, SendsEachPumpOfTheMarkedProductsItsOwnStationsPriceAndLogsRefusals) {
    module.setPriceResult(0x0A, 4); // pump 2 times out
    module.setPriceResult(0x7F, 0); // pump 105 answers ErroString
    const auto window = Open();
    ClickCell(*window, RowOf(*window, 12), PriceListModel::Descricao);
    ClickCell(*window, RowOf(*window, 5), PriceListModel::Status);

    QTest::mouseClick(window->sendButton(), Qt::LeftButton);

    // product 5 first (ascending code): station 1's pumps at 5.899, station 2's pump at 5.999,
    // the deleted pump 14 as well; then product 12, pump 105 included, and not pump 13 whose
    // station holds no stock row for it
    ASSERT_EQ(module.priceCalls().size(), 6u);
    EXPECT_EQ(Sorted(Slice(module.priceCalls(), 0, 4)),
              (std::vector<Call>{
                  {0x01, 5.899, 3}, {0x0A, 5.899, 3}, {0x0B, 5.899, 3}, {0x1F, 5.999, 3}}));
    EXPECT_EQ(Sorted(Slice(module.priceCalls(), 4, 2)),
              (std::vector<Call>{{0x02, 3.4567, 3}, {0x7F, 3.4567, 3}}));
    EXPECT_EQ(log,
              (QStringList{"Erro no bico: 2 - [ErroTimeout]", "Erro no bico: 105 - [ErroString]"}));
    ExpectOnePlainBox(boxes, kAllSent);
    EXPECT_TRUE(ErrorFileLines().isEmpty());

    // marks stay: a second press sends the same again
    const std::vector<Call> first = module.priceCalls();
    boxes.clear();
    log.clear();
    QTest::mouseClick(window->sendButton(), Qt::LeftButton);
    ASSERT_EQ(module.priceCalls().size(), 12u);
    EXPECT_EQ(Sorted(Slice(module.priceCalls(), 6, 4)), Sorted(Slice(first, 0, 4)));
    EXPECT_EQ(Sorted(Slice(module.priceCalls(), 10, 2)), Sorted(Slice(first, 4, 2)));
    EXPECT_EQ(log.size(), 2);
    ExpectOnePlainBox(boxes, kAllSent);
    EXPECT_TRUE(window->model().isMarked(RowOf(*window, 5)));
}

TEST_F(PriceWindowTest, PumpsWithBadNozzleCodesAreFiledAndSkippedWhileTheOthersAreSent) {
    const auto window = Open();
    ClickCell(*window, RowOf(*window, 20), PriceListModel::Preco);

    QTest::mouseClick(window->sendButton(), Qt::LeftButton);

    // pump 9 ('03') is the only good code; its station has no price for the product: 0
    EXPECT_EQ(module.priceCalls(), (std::vector<Call>{{0x03, 0.0, 3}}));
    EXPECT_TRUE(log.isEmpty());
    ExpectOnePlainBox(boxes, kAllSent);

    const QRegularExpression stamp(
        QStringLiteral("^\\d\\d\\D\\d\\d\\D\\d\\d \\d\\d\\D\\d\\d\\D\\d\\d - "));
    QStringList texts;
    for (const QString &line : ErrorFileLines()) {
        const auto match = stamp.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        texts.append(line.mid(match.capturedLength()));
    }
    texts.sort();
    EXPECT_EQ(
        texts,
        (QStringList{
            "EConvertError error raised, with message : '$' is not a valid integer value\r\r\n",
            "EConvertError error raised, with message : '$ZZ' is not a valid integer "
            "value\r\r\n",
            "ERangeError error raised, with message : Nozzle code '1FF' is above FF and "
            "does not fit in one byte\r\r\n"}));
}

TEST_F(PriceWindowTest, NothingToSendGivesTheNoPumpMessageWithoutCallingTheModule) {
    struct Case {
        const char *name;
        std::function<void(tw::TfrmProdutos2 &)> arrange;
    };
    const std::vector<Case> cases = {
        {"nothing marked", [](tw::TfrmProdutos2 &) {}},
        {"the marked product's pumps are gone",
         [this](tw::TfrmProdutos2 &w) {
             ClickCell(w, RowOf(w, 12), PriceListModel::Produto);
             db_->Exec("delete from cad_bomba where idt_produto = 12");
         }},
        // a product 0 sold by a pump is never sent unless it was marked
        {"an unmarked product 0",
         [this](tw::TfrmProdutos2 &) {
             db_->Exec("insert into estoque (codigo, origem, preco_vendaV) values (0, 1, 1);"
                       "insert into cad_bomba (bomba, origem, equivalente, idt_produto) values"
                       " (30, 1, '1E', 0)");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const auto window = Open();
        c.arrange(*window);
        QTest::mouseClick(window->sendButton(), Qt::LeftButton);
        EXPECT_TRUE(module.priceCalls().empty());
        EXPECT_TRUE(log.isEmpty());
        ExpectOnePlainBox(boxes, kNoPumps);
    }
}
