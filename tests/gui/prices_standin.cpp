// "Enviar Precos" through the real stand-in module, libautomacao.so, to a concentrator-sim
// over TCP that journals every price it receives with the answer it gave.
#include "prices_fixture.h"
#include "standin_Processes.h"

#include "automation/LoadedModule.h"

#include <QDeadlineTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

using namespace pricestest;
using tw::PriceListModel;

namespace {

// Closing message shown when every pump took its price.
const QString kAllSent =
    QStringLiteral("Todas as bombas dos produtos selecionados receberam as atualizações de preço.");

class PriceSendThroughStandIn : public PriceWindowTest {
protected:
    // Closes the module's socket and drops the timeout variable before the base teardown, so the
    // setting does not carry over to later tests.
    void TearDown() override {
        if (standin_) {
            standin_->FechaSocket();
        }
        qunsetenv("AUTOMACAO_TIMEOUT_MS");
        PriceWindowTest::TearDown();
    }

    // Starts a concentrator-sim with `arguments` and links the module to it, loading the
    // module on the first call.
    void Link(const QStringList &arguments) {
        // Each call replaces the previous simulator, so the journal holds only what the current
        // case sent. The module is kept across calls.
        sim_ = std::make_unique<standin_test::Sim>(arguments);
        ASSERT_TRUE(sim_->started()) << sim_->error().toStdString();
        if (!standin_) {
            tw::ModuleLoad load =
                tw::LoadedModule::Load(QStringLiteral(TW_BINARY_DIR "/libautomacao.so"));
            ASSERT_TRUE(load.module) << load.error.toStdString();
            standin_ = std::move(load.module);
        }
        // a slow answer on a busy machine is still an answer
        qputenv("AUTOMACAO_TIMEOUT_MS", "5000");
        ASSERT_TRUE(standin_->InicializaSocket(sim_->address()));
    }

    // Marks products 5 and 12 (six pumps) and presses "Enviar Precos".
    void SendFivesAndTwelves(tw::TfrmProdutos2 &window) {
        // Clicks on the Produto cells mark both rows.
        ClickCell(window, RowOf(window, 5), PriceListModel::Produto);
        ClickCell(window, RowOf(window, 12), PriceListModel::Produto);
        QTest::mouseClick(window.sendButton(), Qt::LeftButton);
    }

    // The prices the simulator received, sorted: the pumps of one product come in the server's
    // order.
    QStringList Received() const {
        // One journal line per price the simulator received.
        QStringList lines = sim_->journal();
        lines.sort();
        return lines;
    }

    std::unique_ptr<standin_test::Sim> sim_;
    std::unique_ptr<tw::LoadedModule> standin_;
};

// The journal writes the nozzle in decimal (0a is 10, 1F is 31, 7F is 127) and the answer it gave
// after "result=". In these cases 1 is an accepted price.
const QString kPrice5 = QStringLiteral("SetPrice nozzle=%1 price=5.899 mode=3 result=%2");
const QString kPrice12 = QStringLiteral("SetPrice nozzle=%1 price=3.4567 mode=3 result=%2");

TEST_F(PriceSendThroughStandIn, EveryPumpTakesItsPriceOrIsReportedAndFiled) {
    struct Case {
        const char *name;
        QStringList simulator;
        const char *price12; // station 1's sale price of product 12
        QStringList received;
        QStringList log;
        QStringList errorFile;
        QString message;
    };
    // pumps: product 5 on nozzles 01, 0a, 0B (station 1, 5.899) and 1F (station 2, 5.999);
    // product 12 on nozzles 02 and 7F (station 1)
    const QStringList product5{kPrice5.arg(1).arg(1), kPrice5.arg(10).arg(1),
                               kPrice5.arg(11).arg(1),
                               QStringLiteral("SetPrice nozzle=31 price=5.999 mode=3 result=1")};
    // Product 12's two station-1 pumps, nozzles 7F and 02.
    const QStringList product12{kPrice12.arg(127).arg(1), kPrice12.arg(2).arg(1)};
    // Filed for both product-12 pumps whenever station 1's price is NULL, zero or negative.
    const QStringList noPrice12{
        "Bomba 105 (bico 7F, produto 12) sem preço de venda no posto: nenhum preço enviado\r\r\n",
        "Bomba 4 (bico 02, produto 12) sem preço de venda no posto: nenhum preço enviado\r\r\n"};
    const QString noPriceMessage = "Bombas que receberam as atualizações de preço: 4 de 6.\n"
                                   "2 bombas ficaram sem envio: 4, 105.\n"
                                   "Os motivos estão no arquivo bomba.txt.";
    // "--price-result 10=4" makes the simulator answer 4 for nozzle 0a. That pump, pump 2, is
    // logged as ErroTimeout and filed as a refusal, while the other five are received.
    const std::vector<Case> cases = {
        {"all taken", {}, "3.4567", product12 + product5, {}, {}, kAllSent},
        {"nozzle 0a refuses",
         {"--price-result", "10=4"},
         "3.4567",
         QStringList{kPrice12.arg(127).arg(1), kPrice12.arg(2).arg(1), kPrice5.arg(1).arg(1),
                     kPrice5.arg(10).arg(4), kPrice5.arg(11).arg(1),
                     "SetPrice nozzle=31 price=5.999 mode=3 result=1"},
         {"Erro no bico: 2 - [ErroTimeout]"},
         {"Bomba 2 (bico 0a, produto 5) recusou o preço: ErroTimeout\r\r\n"},
         "Bombas que receberam as atualizações de preço: 5 de 6.\n"
         "1 bomba recusou o preço: 2.\n"
         "Os motivos estão no arquivo bomba.txt."},
        {"no price for product 12", {}, "NULL", product5, {}, noPrice12, noPriceMessage},
        {"product 12 priced at zero", {}, "0", product5, {}, noPrice12, noPriceMessage},
        {"product 12 priced below zero", {}, "-1", product5, {}, noPrice12, noPriceMessage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The price update stays in the database, so every case sets station 1's price for product
        // 12 again.
        db_->Exec(std::string("update estoque set preco_vendaV = ") + c.price12 +
                  " where codigo = 12 and origem = 1");
        Link(c.simulator);
        RemoveErrorFile();
        log.clear();
        boxes.clear();
        const auto window = Open(standin_.get());

        SendFivesAndTwelves(*window);

        QStringList received = c.received;
        received.sort();
        EXPECT_EQ(Received(), received);
        EXPECT_EQ(log, c.log);
        QStringList filed = ErrorFileTexts();
        filed.sort();
        EXPECT_EQ(filed, c.errorFile);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
    }
}

TEST_F(PriceSendThroughStandIn, CancelInTheProgressDialogStopsTheSendBetweenTwoPumps) {
    // the first price is answered after most of a second: long enough for the dialog
    Link({"--fault", "slow@1:800"});
    const auto window = Open(standin_.get());
    QString title;
    // Polls every 20 ms while the send runs its event loop. As soon as the progress dialog is
    // visible, it records the title and clicks the dialog's button once. After 20 s it gives up.
    QTimer watcher;
    const QDeadlineTimer deadline(20000);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *progress = window->findChild<QProgressDialog *>();
        if (deadline.hasExpired()) {
            watcher.stop();
        } else if (progress && progress->isVisible()) {
            watcher.stop();
            title = progress->windowTitle();
            QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
        }
    });
    watcher.start(20);

    SendFivesAndTwelves(*window);

    EXPECT_EQ(title, QStringLiteral("Pistalon")) << "the progress dialog was never shown";
    // How far the send gets depends on timing, so the count is taken from the journal. It must
    // include at least the first pump but not all six.
    const qsizetype sent = sim_->journal().size();
    EXPECT_GE(sent, 1);
    EXPECT_LT(sent, 6) << "the send went on to the last pump";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Envio de preços interrompido pelo operador.\n"
                                            "Bombas enviadas: %1 de 6.")
                                 .arg(sent));
    EXPECT_TRUE(log.isEmpty());
    // A stop by the operator files nothing and logs nothing.
    EXPECT_TRUE(ErrorFileLines().isEmpty());
    EXPECT_EQ(window->findChild<QProgressDialog *>(), nullptr) << "the dialog ends with the send";
}

} // namespace
