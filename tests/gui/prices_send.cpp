// "Enviar Precos": what reaches the module, the log view, the error file and the operator.
#include "prices_fixture.h"

#include "prices/PriceSend.h"

#include <QPushButton>
#include <algorithm>

using namespace pricestest;
using tw::PriceListModel;
using Call = tw::FakeModule::PriceCall;

namespace {

// Message shown whenever the marked products leave no pump to send to.
const QString kNoPumps = QStringLiteral("Nenhuma bomba encontrada com os produtos selecionados.");

// The calls of one product arrive in the server's order: compare them as a set.
std::vector<Call> Sorted(std::vector<Call> calls) {
    std::sort(calls.begin(), calls.end(),
              [](const Call &a, const Call &b) { return a.nozzle < b.nozzle; });
    return calls;
}

// Returns calls[from, from+count). A range running past the end records a non-fatal failure and
// returns an empty vector, so the comparison that uses it fails instead of reading out of bounds.
std::vector<Call> Slice(const std::vector<Call> &calls, std::size_t from, std::size_t count) {
    if (from + count > calls.size()) {
        ADD_FAILURE() << "only " << calls.size() << " calls";
        return {};
    }
    return {calls.begin() + static_cast<std::ptrdiff_t>(from),
            calls.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// Closing messages are plain boxes: exactly one, titled "Pistalon", with no icon.
void ExpectOnePlainBox(const std::vector<tw::Dialogs::Shown> &boxes, const QString &text) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Pistalon"));
    EXPECT_EQ(boxes[0].icon, tw::Dialogs::Icon::None);
}

} // namespace

TEST_F(PriceWindowTest, SendsEachPumpOfTheMarkedProductsItsOwnStationsPriceAndReportsRefusals) {
    module.setPriceResult(0x0A, 4); // pump 2 times out
    module.setPriceResult(0x7F, 0); // pump 105 answers ErroString
    const auto window = Open();
    // A click on the Descricao cell marks a row just as a click on Status does.
    ClickCell(*window, RowOf(*window, 12), PriceListModel::Descricao);
    ClickCell(*window, RowOf(*window, 5), PriceListModel::Status);

    QTest::mouseClick(window->sendButton(), Qt::LeftButton);

    // product 5 first (ascending code): station 1's pumps at 5.899, station 2's pump at 5.999,
    // the deleted pump 14 as well; then product 12, pump 105 included, and not pump 13 whose
    // station holds no stock row for it
    ASSERT_EQ(module.priceCalls().size(), 6u);
    // Each call holds nozzle, price and mode. Every price here goes out with mode 3.
    EXPECT_EQ(Sorted(Slice(module.priceCalls(), 0, 4)),
              (std::vector<Call>{
                  {0x01, 5.899, 3}, {0x0A, 5.899, 3}, {0x0B, 5.899, 3}, {0x1F, 5.999, 3}}));
    EXPECT_EQ(Sorted(Slice(module.priceCalls(), 4, 2)),
              (std::vector<Call>{{0x02, 3.4567, 3}, {0x7F, 3.4567, 3}}));
    // Log lines name the pump number, not the nozzle, and give the module's result by name.
    EXPECT_EQ(log,
              (QStringList{"Erro no bico: 2 - [ErroTimeout]", "Erro no bico: 105 - [ErroString]"}));
    // The nozzle code appears as stored, so "0a" stays lower case beside "7F". Each filed line
    // ends in "\r\r\n".
    const QStringList refusals{"Bomba 2 (bico 0a, produto 5) recusou o preço: ErroTimeout\r\r\n",
                               "Bomba 105 (bico 7F, produto 12) recusou o preço: ErroString\r\r\n"};
    EXPECT_EQ(ErrorFileTexts(), refusals);
    // All six pumps were sent, but two refused, so 4 of 6 received the price.
    ExpectOnePlainBox(boxes, "Bombas que receberam as atualizações de preço: 4 de 6.\n"
                             "2 bombas recusaram o preço: 2, 105.\n"
                             "Os motivos estão no arquivo bomba.txt.");

    // marks stay: a second press sends the same again
    const std::vector<Call> first = module.priceCalls();
    boxes.clear();
    log.clear();
    QTest::mouseClick(window->sendButton(), Qt::LeftButton);
    // The second press appends the same six calls, and each product's slice is compared with the
    // first run's.
    ASSERT_EQ(module.priceCalls().size(), 12u);
    EXPECT_EQ(Sorted(Slice(module.priceCalls(), 6, 4)), Sorted(Slice(first, 0, 4)));
    EXPECT_EQ(Sorted(Slice(module.priceCalls(), 10, 2)), Sorted(Slice(first, 4, 2)));
    EXPECT_EQ(log.size(), 2);
    // The error file grows across presses: the second run's refusals are added after the first
    // run's.
    EXPECT_EQ(ErrorFileTexts(), refusals + refusals);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(window->model().isMarked(RowOf(*window, 5)));
}

// Adds pumps 15 (station 1, code 1A) and 16 (station 2, code 1B) for product 20, and gives only
// station 2 a sale price, 6.5.
TEST_F(PriceWindowTest, PumpsWithBadNozzleCodesOrNoSalePriceAreFiledAndSkipped) {
    db_->Exec("insert into cad_bomba (bomba, origem, equivalente, idt_produto) values"
              " (15, 1, '1A', 20), (16, 2, '1B', 20)");
    db_->Exec("insert into estoque (codigo, origem, preco_vendaV) values (20, 2, 6.5)");
    const auto window = Open();
    // Marks product 20 by clicking its Preco cell.
    ClickCell(*window, RowOf(*window, 20), PriceListModel::Preco);

    QTest::mouseClick(window->sendButton(), Qt::LeftButton);

    // station 1 holds no price for product 20: its pumps get nothing, bad code or good; the
    // pump of station 2, which prices it, is sent
    EXPECT_EQ(module.priceCalls(), (std::vector<Call>{{0x1B, 6.5, 3}}));
    // Skipped pumps write no log line; the log holds only module refusals.
    EXPECT_TRUE(log.isEmpty());
    // The lines are sorted before comparing, because they are filed in the order the server
    // returns the pumps.
    QStringList texts = ErrorFileTexts();
    texts.sort();
    // The pumps whose codes cannot be read are filed with the converter's message alone, with no
    // pump number. Pumps 9 and 15 have readable codes but no station price. That makes five
    // skipped pumps, so only pump 16 out of six is sent.
    EXPECT_EQ(
        texts,
        (QStringList{
            "Bomba 15 (bico 1A, produto 20) sem preço de venda no posto: nenhum preço "
            "enviado\r\r\n",
            "Bomba 9 (bico 03, produto 20) sem preço de venda no posto: nenhum preço enviado\r\r\n",
            "EConvertError error raised, with message : '$' is not a valid integer value\r\r\n",
            "EConvertError error raised, with message : '$ZZ' is not a valid integer "
            "value\r\r\n",
            "ERangeError error raised, with message : Nozzle code '1FF' is above FF and "
            "does not fit in one byte\r\r\n"}));
    ExpectOnePlainBox(boxes, "Bombas que receberam as atualizações de preço: 1 de 6.\n"
                             "5 bombas ficaram sem envio: 6, 7, 8, 9, 15.\n"
                             "Os motivos estão no arquivo bomba.txt.");
}

TEST_F(PriceWindowTest, ZeroOrNegativeSalePricesAreNeverSent) {
    // A zero or negative sale price counts as no price, so both station-1 pumps of product 12 (4
    // and 105) are skipped.
    for (const char *price : {"0", "-0.0001", "-7.5"}) {
        SCOPED_TRACE(price);
        db_->Exec(std::string("update estoque set preco_vendaV = ") + price +
                  " where codigo = 12 and origem = 1");
        boxes.clear();
        // Each round starts without an error file, so the count of 2 covers that round alone.
        RemoveErrorFile();
        const auto window = Open();
        ClickCell(*window, RowOf(*window, 12), PriceListModel::Produto);
        QTest::mouseClick(window->sendButton(), Qt::LeftButton);
        // The module's calls are not cleared between rounds, so this holds only because no round
        // sends anything.
        EXPECT_TRUE(module.priceCalls().empty());
        EXPECT_EQ(ErrorFileTexts().size(), 2);
        ExpectOnePlainBox(boxes, "Bombas que receberam as atualizações de preço: 0 de 2.\n"
                                 "2 bombas ficaram sem envio: 4, 105.\n"
                                 "Os motivos estão no arquivo bomba.txt.");
    }
}

TEST_F(PriceWindowTest, AProgressThatSaysStopEndsTheSendBeforeTheNextPump) {
    // Calls SendPrices directly. The callback receives the pumps done so far and the pump total,
    // and its return value says whether to go on.
    const tw::PriceSendRequest request{kReal, kAux, {5, 12}};
    std::vector<std::pair<int, int>> told;
    const tw::SendReport report =
        tw::SendPrices(*connection_, module, request, {}, [&told](int done, int pumps) {
            told.emplace_back(done, pumps);
            return done < 2;
        });
    // Returning false at the second report stops before the third pump: two calls are made and the
    // report marks stopped with 2 sent.
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 6}, {2, 6}}));
    EXPECT_EQ(module.priceCalls().size(), 2u);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.sent, 2);
    EXPECT_EQ(report.pumps, 6);

    // told after every pump but the last, which leaves nothing to stop
    told.clear();
    const tw::SendReport whole =
        tw::SendPrices(*connection_, module, request, {}, [&told](int done, int pumps) {
            told.emplace_back(done, pumps);
            return true;
        });
    EXPECT_EQ(told.size(), 5u);
    EXPECT_FALSE(whole.stopped);
    EXPECT_TRUE(whole.AllTaken());
}

// Each case opens a fresh window and expects no module call, no log line and only the no-pump box.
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
             // The pumps are deleted after the window has listed product 12, yet nothing is sent.
             // This shows the pumps are read when the button is pressed.
             db_->Exec("delete from cad_bomba where idt_produto = 12");
         }},
        // a product 0 sold by a pump is never sent unless it was marked
        {"an unmarked product 0",
         [this](tw::TfrmProdutos2 &) {
             // Product 0 gets a priced stock row at station 1 and a pump, but is never marked.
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
