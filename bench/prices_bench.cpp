// What "Enviar Precos" adds to the module calls themselves: 64 pumps sent through the window
// (pump query, nozzle codes, prices, result texts) against the same 64 SetPrice calls made
// directly, both through libautomacao.so to a concentrator-sim over TCP, interleaved round by
// round in the same run. Prints the overhead per pump and the ratio; target at most 1.20.
//
// Database: the env file named by TW_DB_ENV (as tests/support/mariadb-fixture writes it), or
// a throwaway server started here.
#include "TestDb.h"
#include "automation/LoadedModule.h"
#include "prices/PriceListModel.h"
#include "prices/PriceSend.h"
#include "prices/TfrmProdutos2.h"
#include "support/Measure.h"
#include "support/Simulator.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Seed gives each product kPumps / kProducts pumps, so kPumps must be a multiple of kProducts.
// With 64 and 8, pumps 1–8 belong to product 1 and pumps 57–64 to product 8.
constexpr int kPumps = 64;
constexpr int kProducts = 8;
// Rounds alternate their order by parity: the 11 even rounds run query, send, bare and the 10 odd
// ones run bare, send, query. The validity check later expects kRounds + 1 dialogs, one for each
// timed send plus the warm-up send.
constexpr int kRounds = 21;
// These are the two origem codes. Seed gives odd-numbered pumps kReal and even ones kAux, and
// writes stock rows for origem 1 and 2 to match.
constexpr qint32 kReal = 1;
constexpr qint32 kAux = 2;

struct Pump {
    std::uint8_t nozzle;
    double price;
};

// 8 products of 8 pumps each, alternating between the two stations, each station with its
// own price.
std::vector<Pump> Seed(twtest::TestDb &db) {
    // Builds one multi-row insert per table and returns the expected price of every pump. Example:
    // pump 17 gets product (16 / 8) + 1 = 3 and, being odd, origem kReal. Its code is "11" and its
    // price is 7 + 0.899 = 7.899, the same as the product 3 stock row for origem 1.
    std::vector<Pump> pumps;
    std::string products = "insert into cad_produto (idt, descricao) values ";
    std::string stock = "insert into estoque (codigo, origem, preco_vendaV) values ";
    std::string nozzles = "insert into cad_bomba (bomba, origem, equivalente, idt_produto) values ";
    for (int p = 1; p <= kProducts; ++p) {
        const std::string code = std::to_string(p);
        products += (p > 1 ? ",(" : "(") + code + ",'PRODUTO " + code + "')";
        stock += (p > 1 ? ",(" : "(") + code + ",1," + std::to_string(4 + p) + ".899),(" + code +
                 ",2," + std::to_string(4 + p) + ".999)";
    }
    for (int b = 1; b <= kPumps; ++b) {
        const int product = (b - 1) / (kPumps / kProducts) + 1;
        const int origem = b % 2 ? kReal : kAux;
        // Three bytes hold two hex digits and the terminator. Pump numbers up to 64 (0x40) always
        // fit in two digits.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", b);
        nozzles += (b > 1 ? ",(" : "(") + std::to_string(b) + "," + std::to_string(origem) + ",'" +
                   hex + "'," + std::to_string(product) + ")";
        // The price uses the same formula as the stock insert, so the bare calls send exactly what
        // the database holds for that product and station.
        pumps.push_back(
            {static_cast<std::uint8_t>(b), (4 + product) + (origem == kReal ? 0.899 : 0.999)});
    }
    db.Exec(products);
    db.Exec(stock);
    db.Exec(nozzles);
    return pumps;
}

int Run() {
    std::optional<twtest::ScratchServer> ownServer;
    twtest::ServerInfo server;
    // An empty TW_DB_ENV counts as unset. ownServer is declared before db and connection, so the
    // server it starts is stopped only after both of them are destroyed.
    if (const char *env = std::getenv("TW_DB_ENV"); env && *env) {
        server = twtest::ServerInfo::FromEnvFile(env);
    } else {
        ownServer.emplace();
        server = ownServer->Info();
    }
    twtest::TestDb db(server);
    const std::vector<Pump> pumps = Seed(db);
    tw::Connection connection(db.Settings());
    connection.Connect();

    twbench::Simulator simulator;
    const std::unique_ptr<tw::LoadedModule> loaded = twbench::LoadStandInModule();
    tw::Module &module = *loaded;
    // Setup stops here if the module cannot open its socket to the simulator.
    if (!module.InicializaSocket(simulator.address())) {
        throw std::runtime_error("the module did not reach concentrator-sim");
    }

    int refusals = 0;
    int boxes = 0;
    // Every dialog is counted and answered with Ok. Each send is expected to show exactly one
    // dialog, and building the list none.
    tw::Dialogs::SetResponder([&](const tw::Dialogs::Shown &) { return ++boxes, tw::Dialogs::Ok; });
    // Refusals reported by the window go to the same counter as failed bare SetPrice calls, so any
    // refusal on either path invalidates the run.
    tw::TfrmProdutos2 window(
        tw::PriceWindowHost{connection, module, kReal, kAux, [&](const QString &) { ++refusals; }});
    window.show();
    // Every row is toggled once before any send. markedProducts, read further down, is taken after
    // this.
    for (int row = 0; row < window.model().rowCount(); ++row) {
        window.model().toggle(row);
    }
    if (window.model().rowCount() != kProducts || boxes != 0) {
        throw std::runtime_error("the price list did not build");
    }

    auto bare = [&] {
        for (const Pump &pump : pumps) {
            // Any result other than 1 counts as a refused pump.
            if (module.SetPrice(pump.nozzle, pump.price, 3) != 1) {
                ++refusals;
            }
        }
    };
    auto send = [&] { window.sendButton()->click(); };
    // the database round trip inside every send, for the report
    const tw::PriceSendRequest everything{kReal, kAux, window.model().markedProducts()};
    auto query = [&] {
        // This local Query shadows the outer pumps vector inside the lambda.
        tw::Query pumps(connection);
        tw::OpenPumps(pumps, everything);
    };
    auto timed = [](const auto &work) {
        QElapsedTimer clock;
        clock.start();
        work();
        // nsecsElapsed returns nanoseconds, and every stored time stays in nanoseconds until
        // perPump converts it.
        return static_cast<double>(clock.nsecsElapsed());
    };

    // The warm-up send shows one dialog, which is the +1 in the boxes check.
    bare(); // warm up both paths
    send();
    std::vector<double> bareTimes;
    std::vector<double> sendTimes;
    std::vector<double> queryTimes;
    for (int round = 0; round < kRounds; ++round) {
        // Swapping the order each round puts every path both before and after the others, so drift
        // during the run affects all three alike.
        if (round % 2) {
            bareTimes.push_back(timed(bare));
            sendTimes.push_back(timed(send));
            queryTimes.push_back(timed(query));
        } else {
            queryTimes.push_back(timed(query));
            sendTimes.push_back(timed(send));
            bareTimes.push_back(timed(bare));
        }
    }
    module.FechaSocket();
    // An invalid run exits with 1 and prints no figures.
    if (refusals != 0 || boxes != kRounds + 1) {
        std::fprintf(stderr, "prices_bench: %d refused pumps, %d boxes: the run is not valid\n",
                     refusals, boxes);
        return 1;
    }

    std::vector<double> ratios;
    std::vector<double> walkRatios;
    for (int round = 0; round < kRounds; ++round) {
        ratios.push_back(sendTimes[round] / bareTimes[round]);
        // For each round, the query time is subtracted from that round's send time before dividing
        // by the bare time.
        walkRatios.push_back((sendTimes[round] - queryTimes[round]) / bareTimes[round]);
    }
    const auto perPump = [](const std::vector<double> &times) {
        // Converts a median in nanoseconds to microseconds per pump. For example, a median of
        // 6,400,000 ns gives 6,400,000 / 64 / 1000 = 100 µs per pump.
        return twbench::Median(times) / kPumps / 1000;
    };
    std::printf("price send, %d pumps, median of %d interleaved rounds\n", kPumps, kRounds);
    std::printf("  bare SetPrice calls       %7.2f us per pump\n", perPump(bareTimes));
    std::printf("  Enviar Precos             %7.2f us per pump\n", perPump(sendTimes));
    std::printf("  of which the pump query   %7.2f us per pump (one database round trip)\n",
                perPump(queryTimes));
    std::printf("  own overhead              %7.2f us per pump\n",
                perPump(sendTimes) - perPump(queryTimes) - perPump(bareTimes));
    std::printf("  ratio, send / bare                      %6.3f  (target at most 1.20)\n",
                twbench::Median(ratios));
    std::printf("  ratio, send less the pump query / bare  %6.3f\n", twbench::Median(walkRatios));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // The last argument 0 keeps any QT_QPA_PLATFORM already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    try {
        // Any std::exception from setup or measurement is printed with the program name and gives
        // exit code 1.
        return Run();
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "prices_bench: %s\n", failure.what());
        return 1;
    }
}
