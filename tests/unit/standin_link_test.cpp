// libautomacao.so against concentrator-sim over a real TCP socket and a real pseudo-terminal
// pair: fills in order and none lost, prices and clock settings as sent, result codes as
// configured, and a link that survives whatever the concentrator sends.
#include "automation/FillReading.h"
#include "automation/LoadedModule.h"
#include "automation/ResultCode.h"
#include "standin_HeldPort.h"
#include "standin_Processes.h"
#include "standin_WireClient.h"

#include "sim/Scenario.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>

#include <bit>
#include <climits>
#include <cmath>
#include <functional>
#include <map>

namespace {

using standin_test::HeldPort;
using standin_test::PtyPair;
using standin_test::ReadLines;
using standin_test::Sim;
using standin_test::WireClient;
using standin_test::WriteScenario;

// The load is a function-local static, so the library is loaded once and every test shares one
// module; when loading failed, every call throws with the loader's message.
tw::Module &module() {
    static tw::ModuleLoad load =
        tw::LoadedModule::Load(QStringLiteral(TW_BINARY_DIR "/libautomacao.so"));
    if (!load.module)
        throw std::runtime_error(load.error.toStdString());
    return *load.module;
}

// Amounts and unit prices arrive scaled by 10000: "45.67" reads as 456700 and "5.622" as 56220.
// Fields run nozzle, amount, volume, unit price, date, time, raw text, pulses, totaliser.
const QString kFillA =
    QStringLiteral("01|45.67|8.123|5.622|12/03/2024|14:05|01 raw line A|812|1234.5");
// Edge values: negatives, an empty date, a one-character time, and 0.0001 which reads as 1, the
// smallest step.
const QString kFillB = QStringLiteral("02|-1.5|-0.25|0.0001||9|B|-3|-7.5");
// Nozzle "0A", a NaN volume, a 58-byte raw text, pulses at the 32-bit maximum and an infinite
// totaliser.
const QString kFillC = QStringLiteral("0A|100|nan|6|31/12/1999|23:59|%1|2147483647|inf")
                           .arg(QString(58, QLatin1Char('c')));

// An answer that comes at all comes well within kAnswerMs, however loaded the machine; tests
// that make the module wait in vain shorten its wait to kGiveUpMs.
constexpr int kAnswerMs = 5000;
// Used where the module is to give up: tests expecting a timeout then finish quickly.
constexpr int kGiveUpMs = 300;
constexpr int kPatienceMs = 20000; // for loops that wait for something to happen

// Sets AUTOMACAO_TIMEOUT_MS, the environment variable through which these tests give the module
// its answer timeout.
void setAnswerTimeout(int ms) {
    qputenv("AUTOMACAO_TIMEOUT_MS", QByteArray::number(ms));
}

// Calls check until it holds or the patience runs out; true when it held.
bool eventually(const std::function<bool()> &check) {
    // check runs at least once, and once more after each 20 ms sleep; false only when it still
    // fails after the deadline.
    const QDeadlineTimer deadline(kPatienceMs);
    while (!check()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// The module is shared by every test, so TearDown closes both kinds of link and clears the
// environment; otherwise a link left open would carry into the next test. Each test logs into its
// own temporary directory.
class standin_Link : public testing::Test {
protected:
    void SetUp() override {
        setAnswerTimeout(kAnswerMs);
        qputenv("AUTOMACAO_LOG", logPath().toLocal8Bit());
    }
    void TearDown() override {
        module().FechaSocket();
        module().FechaSerial();
        qunsetenv("AUTOMACAO_SERIAL_DEVICE");
        qunsetenv("AUTOMACAO_LOG");
    }
    QString logPath() const { return dir.filePath(QStringLiteral("automacao.log")); }
    QStringList logLines() const;
    QTemporaryDir dir;
};

QStringList standin_Link::logLines() const {
    return ReadLines(logPath());
}

// Reads until `fills` fills have come, `calls` calls were made or the patience ran out; "00"
// answers counted apart.
struct Collected {
    std::vector<tw::TFillReading> fills;
    std::vector<tw::FillBuffer> records;
    int noFill = 0;
};
// Stops at `fills` fills, `calls` calls or kPatienceMs. With the default call count each "no fill"
// sleeps 10 ms. With a count the calls run back to back, so collect(1, 2).noFill == 2 means two
// calls in a row found nothing.
Collected collect(int fills, int calls = INT_MAX) {
    Collected c;
    const QDeadlineTimer deadline(kPatienceMs);
    for (int i = 0; i < calls && int(c.fills.size()) < fills && !deadline.hasExpired(); ++i) {
        tw::FillBuffer b{};
        module().LeAbastecimento(b.data());
        const tw::TFillReading f = tw::DecodeFillReading(b);
        if (tw::IsNoFill(f)) {
            ++c.noFill;
            // "00" is the whole record: nothing else is left in it
            EXPECT_TRUE(
                std::all_of(b.begin() + 44, b.end(), [](unsigned char x) { return x == 0; }));
            if (calls == INT_MAX)
                QThread::msleep(10); // waiting for fills to come: no need to spin
        } else {
            c.fills.push_back(f);
            c.records.push_back(b);
        }
    }
    return c;
}

// Nozzle codes in arrival order, for comparing against a QStringList.
QStringList nozzles(const Collected &c) {
    QStringList codes;
    for (const auto &f : c.fills)
        codes << f.codigo_bico;
    return codes;
}

// ASSERT_EQ returns from the function on failure, so indexing fills[0] to [2] below happens only
// when exactly three fills came.
void expectFillsABC(const Collected &c) {
    ASSERT_EQ(nozzles(c), (QStringList{"01", "02", "0A"}));
    const auto &a = c.fills[0];
    EXPECT_EQ(a.valor_total, 456700);
    EXPECT_EQ(a.quantidade, 8.123);
    EXPECT_EQ(a.valor_unitario, 56220);
    EXPECT_EQ(a.data, QStringLiteral("12/03/2024"));
    EXPECT_EQ(a.hora, QStringLiteral("14:05"));
    EXPECT_EQ(a.texto_bruto, QStringLiteral("01 raw line A"));
    EXPECT_EQ(a.pulsos, 812);
    EXPECT_EQ(a.encerrante, 1234.5);
    const auto &b = c.fills[1];
    EXPECT_EQ(b.valor_total, -15000);
    EXPECT_EQ(b.quantidade, -0.25);
    // 0.0001 scaled by 10000 is 1.
    EXPECT_EQ(b.valor_unitario, 1);
    EXPECT_EQ(b.data, QString());
    EXPECT_EQ(b.hora, QStringLiteral("9"));
    EXPECT_EQ(b.pulsos, -3);
    EXPECT_EQ(b.encerrante, -7.5);
    const auto &z = c.fills[2];
    // 100 scaled by 10000 is 1000000.
    EXPECT_EQ(z.valor_total, 1000000);
    EXPECT_TRUE(std::isnan(z.quantidade));
    EXPECT_EQ(z.texto_bruto, QString(58, QLatin1Char('c')));
    EXPECT_EQ(z.pulsos, 2147483647);
    EXPECT_EQ(z.encerrante, std::numeric_limits<double>::infinity());
}

// Of the five scenario lines, the comment and the blank line serve nothing: exactly A, B and C
// come, then two back-to-back calls both find no fill.
TEST_F(standin_Link, TcpFillsArriveInOrderThenNoFill) {
    Sim sim({"--scenario", WriteScenario(dir, {"# three fills", kFillA, "", kFillB, kFillC})});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    expectFillsABC(collect(3));
    EXPECT_EQ(collect(1, 2).noFill, 2);
}

TEST_F(standin_Link, EightBitTextsTravelByteForByte) {
    // %-escapes carry raw bytes. The fields are in scenario order, so the date gets 0xE7 0xE3 'o',
    // the time "|%*" and the raw text a tab and 0xFF.
    Sim sim({"--scenario", WriteScenario(dir, {"7|1|1|1|%E7%E3o|%7C%25*|a%09b%FF|1|1"})});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    const Collected c = collect(1);
    ASSERT_EQ(c.records.size(), 1u);
    const auto &r = c.records[0];
    // Each text field is a length byte followed by its bytes: the nozzle at 41 holds 2 bytes, the
    // date at 44 holds 10, the time at 55 holds 5, and the raw text starts at 61.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&r[41]), 2), QByteArray("\x01"
                                                                                "7"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&r[44]), 4), QByteArray("\x03\xE7\xE3o"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&r[55]), 4), QByteArray("\x03|%*"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&r[61]), 5), QByteArray("\x04"
                                                                                "a\tb\xFF"));
}

TEST_F(standin_Link, EmptyConcentratorAnswersNoFill) {
    Sim sim({});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    tw::FillBuffer b;
    b.fill(0xEE); // the module writes the whole record, whatever the buffer held
    module().LeAbastecimento(b.data());
    EXPECT_TRUE(tw::IsNoFill(tw::DecodeFillReading(b)));
    EXPECT_TRUE(std::all_of(b.begin() + 44, b.end(), [](unsigned char x) { return x == 0; }));
}

// The journal shows each value as it reached the concentrator. Prices use the shortest round-trip
// form (0.1+0.2 is 0.30000000000000004, 1e-7 is 1e-07). Nozzles 0 and 255 are accepted. Mode -1 is
// journaled with result 3.
TEST_F(standin_Link, PricesAndClockAreJournaledWithTheirExactArguments) {
    Sim sim({});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    struct Call {
        std::uint8_t nozzle;
        double price;
        std::int32_t mode;
        const char *line;
    };
    const Call calls[] = {
        {1, 5.899, 3, "SetPrice nozzle=1 price=5.899 mode=3 result=1"},
        {255, 0.1 + 0.2, 3, "SetPrice nozzle=255 price=0.30000000000000004 mode=3 result=1"},
        {0, 0, 3, "SetPrice nozzle=0 price=0 mode=3 result=1"},
        {10, 1e-7, 3, "SetPrice nozzle=10 price=1e-07 mode=3 result=1"},
        {2, 6.5, -1, "SetPrice nozzle=2 price=6.5 mode=-1 result=3"},
    };
    QStringList expected;
    for (const Call &c : calls) {
        module().SetPrice(c.nozzle, c.price, c.mode);
        expected << QLatin1String(c.line);
    }
    EXPECT_TRUE(module().C_SetClock("AUTO"));
    EXPECT_TRUE(module().C_SetClock("12/03 10:00|%"));
    // In the journal the clock text is %-escaped: space becomes %20 and '%' becomes %25, while '|'
    // stays.
    expected << "C_SetClock text=AUTO result=1"
             << "C_SetClock text=12/03%2010:00|%25 result=1";
    EXPECT_EQ(sim.journal(), expected);
}

TEST_F(standin_Link, ConfiguredResultCodesPassThrough) {
    // --price-result N=R answers R for nozzle N; nozzle 1 has none and gets 1 (Ok). The module
    // passes each code through, 0 and 200 included, and ErrorToString names it.
    Sim sim({"--price-result", "2=2", "--price-result", "3=4", "--price-result", "4=0",
             "--price-result", "5=200", "--clock-result", "0"});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    const std::map<int, std::pair<int, const char *>> expected = {
        {1, {1, "Ok"}},         {2, {2, "ErroCodBico"}},    {3, {4, "ErroTimeout"}},
        {4, {0, "ErroString"}}, {5, {200, "ErroResposta"}},
    };
    for (const auto &[nozzle, result] : expected) {
        const std::uint8_t code = module().SetPrice(std::uint8_t(nozzle), 4.5, 3);
        EXPECT_EQ(code, result.first) << nozzle;
        EXPECT_EQ(tw::ErrorToString(code), QLatin1String(result.second)) << nozzle;
    }
    EXPECT_FALSE(module().C_SetClock("AUTO"));
    // Five prices and the clock call, which the sim answered 0 and C_SetClock reported as false.
    EXPECT_EQ(sim.journal().size(), 6);
}

TEST_F(standin_Link, PricesTheModuleCannotWriteNeverLeaveIt) {
    Sim sim({});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    // NaN, infinity and a negative price are turned down as ErroString before anything is sent, so
    // the journal stays empty.
    for (const double price : {std::nan(""), std::numeric_limits<double>::infinity(), -0.01})
        EXPECT_EQ(tw::ErrorToString(module().SetPrice(1, price, 3)), QStringLiteral("ErroString"));
    EXPECT_TRUE(sim.journal().isEmpty());
}

TEST_F(standin_Link, RefusedWhenNothingAnswers) {
    setAnswerTimeout(kGiveUpMs); // the mute one is waited for in vain
    // A port held bound but not listening, so the connection is refused at once.
    const HeldPort refused;
    ASSERT_NE(refused.port(), 0);
    // Accepts connections (the kernel does, into the backlog) but never says a word.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));

    // The first two reach something and get no greeting; the rest are addresses that cannot be
    // used: empty, no port, port 0, port 65536, a named port, an unclosed bracket, no host.
    const QByteArray addresses[] = {
        refused.address(),
        "127.0.0.1:" + QByteArray::number(mute.serverPort()),
        "",
        "127.0.0.1:",
        "127.0.0.1:0",
        "127.0.0.1:65536",
        "127.0.0.1:http",
        "[::1",
        ":7200",
    };
    for (const QByteArray &address : addresses) {
        // After each failed open there is no link: reading gives no fill, a price gives
        // ErroTimeout and the clock gives false.
        EXPECT_FALSE(module().InicializaSocket(address)) << address.constData();
        EXPECT_TRUE(tw::IsNoFill(tw::ReadFill(module())));
        EXPECT_EQ(module().SetPrice(1, 5.0, 3), std::uint8_t(tw::Error::ErroTimeout));
        EXPECT_FALSE(module().C_SetClock("AUTO"));
    }
}

TEST_F(standin_Link, ClosingWithNoLinkIsHarmless) {
    // Closing when nothing is open, repeatedly and of both kinds, must be harmless.
    module().FechaSocket();
    module().FechaSerial();
    module().FechaSocket();
    EXPECT_TRUE(tw::IsNoFill(tw::ReadFill(module())));

    // Closing a link of the other kind leaves the open one alone.
    Sim sim({"--scenario", WriteScenario(dir, {kFillA})});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    module().FechaSerial();
    EXPECT_EQ(collect(1).fills.size(), 1u);
    module().FechaSocket();
    EXPECT_TRUE(tw::IsNoFill(tw::ReadFill(module())));
}

TEST_F(standin_Link, AFillLeavesOnlyOnceHandedOverAndAcknowledged) {
    Sim sim({"--scenario", WriteScenario(dir, {kFillA, kFillB, kFillC})});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    // A is handed over but not yet acknowledged.
    EXPECT_EQ(nozzles(collect(1)), QStringList{"01"});
    // A clean close acknowledges the fill handed over: a new link starts with the next one.
    module().FechaSocket();
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    EXPECT_EQ(nozzles(collect(1)), QStringList{"02"});
    // Opening again without closing acknowledges as well.
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    EXPECT_EQ(nozzles(collect(1)), QStringList{"0A"});
    EXPECT_EQ(collect(1, 2).noFill, 2);
}

// line is in the wire form of an unchecked line (amounts already scaled); why is a fragment
// expected in the reason the module logs.
struct RefusedCase {
    const char *name;
    const char *line; // an unchecked scenario line, '!' left out
    const char *why;
};

// gtest names each parameter by its line in failure messages.
void PrintTo(const RefusedCase &c, std::ostream *os) {
    *os << c.line;
}

class standin_RefusedFills : public standin_Link,
                             public testing::WithParamInterface<RefusedCase> {};

// A fill the record cannot hold is filed, acknowledged and dropped; the fills behind it come.
TEST_P(standin_RefusedFills, AreFiledAndHoldUpNothing) {
    // The '!' prefix marks the line as unchecked, so the sim serves it as written. The bad line
    // stands before A and again between A and B.
    const QString bad = QLatin1Char('!') + QLatin1String(GetParam().line);
    Sim sim({"--scenario", WriteScenario(dir, {bad, kFillA, bad, kFillB, kFillC})});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    const Collected c = collect(3);
    expectFillsABC(c);
    EXPECT_GE(c.noFill, 2);             // each refused fill read as "no fill"
    EXPECT_EQ(collect(1, 2).noFill, 2); // and neither is served again

    // Exactly one log line for each of the two refused fills.
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d refused fill (\\d+) id (\\d+): "
                       "(.+); answer ([0-9A-F]+)$"));
    std::string error;
    const auto sent = standin::ParseUncheckedLine(GetParam().line, error);
    ASSERT_TRUE(sent) << error;
    qulonglong count = 0;
    QString id;
    // The first line sets count and id. The second must carry count+1 and a different fill id,
    // since the same bad line was served a second time as a fill of its own.
    for (const QString &line : lines) {
        const auto match = form.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        if (count != 0) {
            EXPECT_EQ(match.captured(1).toULongLong(), count + 1);
            EXPECT_NE(match.captured(2), id); // a fill of its own, served after the first
        }
        count = match.captured(1).toULongLong();
        id = match.captured(2);
        EXPECT_TRUE(match.captured(3).contains(QLatin1String(GetParam().why)))
            << match.captured(3).toStdString();
        // The answer's own bytes: the frame the concentrator sent, carrying the fill as written.
        const QByteArray answer = QByteArray::fromHex(match.captured(4).toLatin1());
        const auto fields = standin::DecodeFrame(answer.toStdString());
        ASSERT_TRUE(fields) << answer.toStdString();
        ASSERT_GE(fields->size(), 4u);
        EXPECT_EQ((*fields)[0], "FILL");
        EXPECT_EQ((*fields)[2], id.toStdString());
        // An answer frame is FILL, sequence number, fill id and then the fill's fields exactly as
        // the scenario's unchecked line put them.
        EXPECT_EQ(standin::Fields(fields->begin() + 3, fields->end()), sent->wire);
    }
}

// Each case breaks one rule of the record: nozzle "00" is reserved for "no fill", a nozzle has 2
// bytes, amounts are whole, volumes are numbers, pulses fit 32 bits (2147483648 is one over), a
// date has 10 bytes, and 3 frame fields plus 2 given make 5 of the 12.
INSTANTIATE_TEST_SUITE_P(
    Tcp, standin_RefusedFills,
    testing::Values(
        RefusedCase{"nozzle_00", "00|456700|8.123|56220|12/03/2024|14:05|r|812|1234.5",
                    "nozzle code 00 means no fill"},
        RefusedCase{"nozzle_too_long", "001|456700|8.123|56220|12/03/2024|14:05|r|812|1234.5",
                    "nozzle longer than 2 bytes"},
        RefusedCase{"amount_unreadable", "01|45.67|8.123|56220|12/03/2024|14:05|r|812|1234.5",
                    "whole numbers"},
        RefusedCase{"volume_unreadable", "01|456700|8,123|56220|12/03/2024|14:05|r|812|1234.5",
                    "must be numbers"},
        RefusedCase{"pulses_too_large",
                    "01|456700|8.123|56220|12/03/2024|14:05|r|2147483648|1234.5", "32-bit"},
        RefusedCase{"date_too_long", "01|456700|8.123|56220|12/03/20245|14:05|r|812|1234.5",
                    "date longer than 10"},
        RefusedCase{"too_few_fields", "01|456700", "expected 12 fields, found 5"}),
    [](const auto &info) { return std::string(info.param.name); });

// Two sims run with the same arguments and seed; every id of the second run must be above every id
// of the first, so an id held over from one run cannot release a fill of the next.
TEST_F(standin_Link, IdsOfTwoRunsWithOneSeedNeverOverlap) {
    const QStringList args{"--scenario", WriteScenario(dir, {kFillA, kFillB}),
                           "--generate", "6000",
                           "--nozzles",  "01",
                           "--seed",     "7"};
    std::vector<std::uint64_t> runs[2];
    for (std::vector<std::uint64_t> &ids : runs) {
        Sim sim(args);
        ASSERT_TRUE(sim.started()) << sim.error().toStdString();
        WireClient client(sim.address());
        ASSERT_TRUE(client.connected());
        // The module still holds the first fill of the earlier run: acknowledging it releases
        // nothing of this run, which starts with its own first fill.
        std::uint64_t ack = &ids == &runs[0] ? 0 : runs[0].front();
        const QDeadlineTimer deadline(kPatienceMs);
        while (ids.size() < 6 && !deadline.hasExpired()) {
            const auto answer = client.Request({"FILL", std::to_string(ack)});
            ASSERT_TRUE(answer);
            // A three-field answer with id "0" is "no fill"; a fill has 12 fields.
            if (answer->size() == 3 && (*answer)[2] == "0") {
                QThread::msleep(10);
                continue;
            }
            ASSERT_EQ(answer->size(), 12u);
            if (ids.empty()) {
                // Field 9 is the raw text, the seventh fill field: the first fill served is the
                // scenario's A.
                EXPECT_EQ((*answer)[9], "01 raw line A");
            }
            // The next FILL request acknowledges this id; an unreadable id would acknowledge 0.
            ack = standin::ParseUInt64((*answer)[2]).value_or(0);
            ids.push_back(ack);
        }
        ASSERT_EQ(ids.size(), 6u);
        for (std::size_t i = 1; i < ids.size(); ++i)
            EXPECT_LT(ids[i - 1], ids[i]);
    }
    // Both runs hold six strictly rising ids, and the second starts above the first's last.
    EXPECT_GT(runs[1].front(), runs[0].back());
}

TEST_F(standin_Link, DelayedAnswersComeLateButWhole) {
    Sim sim({"--delay", "1000", "--scenario", WriteScenario(dir, {kFillA, kFillB, kFillC})});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    // A module that waits less than the delay hears no answer in time; the greeting is not
    // delayed, so the link opens.
    setAnswerTimeout(kGiveUpMs);
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    EXPECT_TRUE(tw::IsNoFill(tw::ReadFill(module())));
    EXPECT_EQ(module().SetPrice(1, 5.5, 3), std::uint8_t(tw::Error::ErroTimeout));
    EXPECT_FALSE(module().C_SetClock("AUTO"));
    // One that waits longer hears every answer.
    setAnswerTimeout(kAnswerMs);
    // Opening again without closing. A is still first, so the fill answer that came after the
    // module had stopped waiting was not handed over.
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    EXPECT_EQ(nozzles(collect(1)), QStringList{"01"});
    EXPECT_EQ(module().SetPrice(2, 6.5, 3), std::uint8_t(tw::Error::None));
    EXPECT_TRUE(module().C_SetClock("AUTO"));
    // The journal holds four lines, with result 1 even for the two calls the module gave up on:
    // the requests reached the concentrator, only the answers came too late.
    EXPECT_EQ(sim.journal(), (QStringList{"SetPrice nozzle=1 price=5.5 mode=3 result=1",
                                          "C_SetClock text=AUTO result=1",
                                          "SetPrice nozzle=2 price=6.5 mode=3 result=1",
                                          "C_SetClock text=AUTO result=1"}));
}

TEST_F(standin_Link, ServedLogHoldsEachFillHandedOverWholeOnce) {
    const QString served = dir.filePath(QStringLiteral("served.txt"));
    const QString unchecked = QStringLiteral("!00|1|%7C");
    const QString fillD = QStringLiteral("0B|1|1|1|d|t|D|1|1");
    // Counting requests: 1 and 2 are spoiled, 3 and 4 both give A, 5 acknowledges A and gets the
    // unchecked line, 6 gives B, 7 gives C, and 8 spoils D.
    Sim sim({"--scenario", WriteScenario(dir, {kFillA, unchecked, kFillB, kFillC, fillD}),
             "--served-log", served, "--fault", "malformed@1", "--fault", "overlong@2", "--fault",
             "malformed@8"});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    WireClient client(sim.address());
    ASSERT_TRUE(client.connected());
    // The fill id from an answer's third field, or 0 when no answer, a short one or an unreadable
    // id came.
    const auto fill = [&](std::uint64_t ack) {
        const auto answer = client.Request({"FILL", std::to_string(ack)});
        return answer && answer->size() >= 3 ? standin::ParseUInt64((*answer)[2]).value_or(0) : 0;
    };
    EXPECT_EQ(fill(0), 0u); // spoiled answers hand nothing over
    EXPECT_EQ(fill(0), 0u);
    const std::uint64_t a = fill(0);
    EXPECT_EQ(fill(0), a); // served again, logged once
    const std::uint64_t bad = fill(a);
    const std::uint64_t b = fill(bad);
    const std::uint64_t c = fill(b);
    EXPECT_EQ(fill(c), 0u); // D, spoiled: never handed over
    EXPECT_TRUE(a && bad && b && c);

    // Each line is the fill in the scenario form, which reads back to the same fill.
    QStringList expected;
    for (const QString &line : {kFillA, kFillB, kFillC}) {
        std::string error;
        const auto parsed = standin::ParseScenarioLine(line.toStdString(), error);
        ASSERT_TRUE(parsed) << error;
        expected << QString::fromStdString(standin::ScenarioLine(*parsed));
    }
    // The unchecked line is logged as written, '!' included, in the order served, after A.
    expected.insert(1, unchecked);
    // The sim writes the served log on its own, so it is polled until it matches.
    EXPECT_TRUE(eventually([&] { return ReadLines(served) == expected; }))
        << ReadLines(served).join(QLatin1Char('\n')).toStdString();

    // Served from that log, the same fills come to the module (the unchecked one refused).
    Sim again({"--scenario", served});
    ASSERT_TRUE(again.started()) << again.error().toStdString();
    ASSERT_TRUE(module().InicializaSocket(again.address()));
    expectFillsABC(collect(3));
    EXPECT_EQ(collect(1, 2).noFill, 2);
    // Replaying the log refuses only the unchecked line, so the module's log holds one line.
    EXPECT_EQ(logLines().size(), 1);
}

// timeoutMs is kGiveUpMs for the faults that never complete an answer, so the module gives up
// quickly.
struct FaultCase {
    const char *name;
    const char *fault; // on the second counted request
    int timeoutMs;     // short where the module is to give up waiting
};

void PrintTo(const FaultCase &c, std::ostream *os) {
    *os << c.fault;
}

class standin_LinkFaults : public standin_Link, public testing::WithParamInterface<FaultCase> {};

// Whatever damages the second request's answer, each fill comes exactly once and in order.
// Afterwards a price and a clock setting both succeed again, each polled until the link is back.
TEST_P(standin_LinkFaults, NoFillIsLostOrRepeatedAndTheLinkRecovers) {
    Sim sim(
        {"--scenario", WriteScenario(dir, {kFillA, kFillB, kFillC}), "--fault", GetParam().fault});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    setAnswerTimeout(GetParam().timeoutMs);
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    const Collected c = collect(3);
    expectFillsABC(c);
    EXPECT_GE(c.noFill, 1); // the damaged answer reads as "no fill"
    EXPECT_TRUE(
        eventually([] { return module().SetPrice(1, 5.5, 3) == std::uint8_t(tw::Error::None); }));
    EXPECT_TRUE(eventually([] { return module().C_SetClock("AUTO"); }));
}

INSTANTIATE_TEST_SUITE_P(Tcp, standin_LinkFaults,
                         testing::Values(FaultCase{"close", "close@2", kAnswerMs},
                                         FaultCase{"malformed", "malformed@2", kAnswerMs},
                                         FaultCase{"truncated", "truncated@2", kGiveUpMs},
                                         FaultCase{"truncated_close", "truncated-close@2",
                                                   kAnswerMs},
                                         FaultCase{"garbage", "garbage@2", kAnswerMs},
                                         FaultCase{"overlong", "overlong@2", kAnswerMs},
                                         FaultCase{"slow", "slow@2:2000", kGiveUpMs}),
                         [](const auto &info) { return std::string(info.param.name); });

// result is what the module must report for the price send whose answer the fault spoils.
struct PriceFaultCase {
    const char *name;
    const char *fault;
    tw::Error result;
    int timeoutMs;
};

void PrintTo(const PriceFaultCase &c, std::ostream *os) {
    *os << c.fault;
}

class standin_PriceFaults : public standin_Link,
                            public testing::WithParamInterface<PriceFaultCase> {};

// The fault hits the first request: close and slow give ErroTimeout, while damaged answers give
// ErroResposta.
TEST_P(standin_PriceFaults, FailedSendIsReportedAndTheNextOneWorks) {
    Sim sim({"--fault", GetParam().fault});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    setAnswerTimeout(GetParam().timeoutMs);
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    EXPECT_EQ(module().SetPrice(3, 5.5, 3), std::uint8_t(GetParam().result));
    // The stale or broken answer is not taken for the next one.
    EXPECT_TRUE(
        eventually([] { return module().SetPrice(4, 6.25, 3) == std::uint8_t(tw::Error::None); }));
    // The second price is journaled with its own nozzle and price, so the sim took it as a request
    // of its own.
    EXPECT_TRUE(sim.journal().contains("SetPrice nozzle=4 price=6.25 mode=3 result=1"));
}

INSTANTIATE_TEST_SUITE_P(
    Tcp, standin_PriceFaults,
    testing::Values(PriceFaultCase{"close", "close@1", tw::Error::ErroTimeout, kAnswerMs},
                    PriceFaultCase{"slow", "slow@1:2000", tw::Error::ErroTimeout, kGiveUpMs},
                    PriceFaultCase{"malformed", "malformed@1", tw::Error::ErroResposta, kAnswerMs},
                    PriceFaultCase{"garbage", "garbage@1", tw::Error::ErroResposta, kAnswerMs},
                    PriceFaultCase{"overlong", "overlong@1", tw::Error::ErroResposta, kAnswerMs}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(standin_Link, ReopensAfterTheConcentratorComesBack) {
    // The port stays bound between the two sims; --listen reuses the address, which works because
    // the simulator sets SO_REUSEADDR.
    const HeldPort port; // nobody else gets the address while the concentrator is away
    ASSERT_NE(port.port(), 0);
    const QString address = QString::fromLatin1(port.address());
    auto sim = std::make_unique<Sim>(
        QStringList{"--listen", address, "--scenario", WriteScenario(dir, {kFillA})});
    ASSERT_TRUE(sim->started()) << sim->error().toStdString();
    ASSERT_TRUE(module().InicializaSocket(port.address()));
    // Fill A is never handed over; the second sim's scenario holds only B.
    sim.reset(); // the concentrator goes away, its fill not yet handed over
    EXPECT_TRUE(tw::IsNoFill(tw::ReadFill(module())));
    sim = std::make_unique<Sim>(
        QStringList{"--listen", address, "--scenario", WriteScenario(dir, {kFillB})});
    ASSERT_TRUE(sim->started()) << sim->error().toStdString();
    // No InicializaSocket here: the reads alone bring the link back to the new concentrator.
    EXPECT_EQ(nozzles(collect(1)), QStringList{"02"});
}

TEST_F(standin_Link, SerialFillsPricesAndClockOverAPtyPair) {
    PtyPair pty;
    ASSERT_TRUE(pty.started());
    // garbage@1 spoils the first answer and --price-result 7=2 makes nozzle 7 answer 2.
    Sim sim({"--serial", pty.b(), "--scenario", WriteScenario(dir, {kFillA, kFillB, kFillC}),
             "--price-result", "7=2", "--fault", "garbage@1"});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    qputenv("AUTOMACAO_SERIAL_DEVICE", pty.a().toLocal8Bit());
    ASSERT_TRUE(module().InicializaSerial(1));
    // The garbage answer is reported as ErroResposta, yet the journal shows the request reached
    // the sim with result 2; the second send reports 2 as ErroCodBico.
    EXPECT_EQ(module().SetPrice(7, 5.899, 3), std::uint8_t(tw::Error::ErroResposta)); // garbage
    EXPECT_EQ(module().SetPrice(7, 5.899, 3), std::uint8_t(tw::Error::ErroCodBico));
    expectFillsABC(collect(3));
    EXPECT_EQ(collect(1, 1).noFill, 1);
    EXPECT_TRUE(module().C_SetClock("AUTO"));
    EXPECT_EQ(sim.journal(), (QStringList{"SetPrice nozzle=7 price=5.899 mode=3 result=2",
                                          "SetPrice nozzle=7 price=5.899 mode=3 result=2",
                                          "C_SetClock text=AUTO result=1"}));
    module().FechaSocket(); // the other kind: the serial link stays
    EXPECT_TRUE(module().C_SetClock("AUTO"));
    module().FechaSerial();
    EXPECT_FALSE(module().C_SetClock("AUTO"));
}

// Refused: a pty nobody answers on (the wait runs out), a path that does not exist and /dev/null;
// with the variable unset, ports 0 and -5 are refused too.
TEST_F(standin_Link, SerialRefusedWhenNothingAnswers) {
    setAnswerTimeout(kGiveUpMs); // waited for in vain
    PtyPair pty;                 // nobody on the other end
    ASSERT_TRUE(pty.started());
    const QByteArray devices[] = {pty.a().toLocal8Bit(), QByteArray(TW_BINARY_DIR "/no-such-tty"),
                                  QByteArray("/dev/null")};
    for (const QByteArray &device : devices) {
        qputenv("AUTOMACAO_SERIAL_DEVICE", device);
        EXPECT_FALSE(module().InicializaSerial(1)) << device.constData();
        EXPECT_TRUE(tw::IsNoFill(tw::ReadFill(module())));
    }
    qunsetenv("AUTOMACAO_SERIAL_DEVICE");
    EXPECT_FALSE(module().InicializaSerial(0));
    EXPECT_FALSE(module().InicializaSerial(-5));
}

TEST_F(standin_Link, GeneratedFillsAreBelievable) {
    // Same seed, so the generated sequence repeats across runs.
    Sim sim({"--generate", "6000", "--nozzles", "01,02,0A", "--seed", "7"});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    const Collected c = collect(40);
    ASSERT_EQ(c.fills.size(), 40u);
    std::map<QString, double> totaliser;
    std::map<QString, std::int64_t> price;
    const QRegularExpression date(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}$"));
    const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d$"));
    for (const auto &f : c.fills) {
        ASSERT_TRUE(QStringList({"01", "02", "0A"}).contains(f.codigo_bico))
            << f.codigo_bico.toStdString();
        // The map's default 0 makes each nozzle's first totaliser compare against 0; after that it
        // must rise strictly.
        EXPECT_GT(f.encerrante, totaliser[f.codigo_bico]);
        totaliser[f.codigo_bico] = f.encerrante;
        if (price.count(f.codigo_bico)) {
            EXPECT_EQ(f.valor_unitario, price[f.codigo_bico]);
        }
        price[f.codigo_bico] = f.valor_unitario;
        EXPECT_GT(f.quantidade, 0);
        // At the 10000 scale, 100 is one cent: 456700 is 45.67.
        EXPECT_EQ(f.valor_total % 100, 0); // whole cents
        // The total is within half a cent (50) of volume × unit price.
        EXPECT_NEAR(double(f.valor_total), f.quantidade * double(f.valor_unitario), 50.0);
        EXPECT_TRUE(date.match(f.data).hasMatch()) << f.data.toStdString();
        EXPECT_TRUE(time.match(f.hora).hasMatch()) << f.hora.toStdString();
        EXPECT_TRUE(f.texto_bruto.startsWith(f.codigo_bico));
    }
}

TEST_F(standin_Link, GeneratedFillsSellAtTheUnitPricesGiven) {
    Sim sim(
        {"--generate", "6000", "--nozzles", "01,02", "--unit-price", "01=3.959", "--seed", "7"});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    const Collected c = collect(20);
    ASSERT_EQ(c.fills.size(), 20u);
    const QStringList codes = nozzles(c);
    ASSERT_TRUE(codes.contains("01") && codes.contains("02")) << codes.join(',').toStdString();
    for (const auto &f : c.fills) {
        if (f.codigo_bico == QLatin1String("01")) {
            // 3.959 scaled by 10000 is 39590.
            EXPECT_EQ(f.valor_unitario, 39590);
        } else {
            EXPECT_NE(f.valor_unitario, 39590);
        }
        EXPECT_NEAR(double(f.valor_total), f.quantidade * double(f.valor_unitario), 50.0);
    }
}

// One nozzle, so the Kth generated fill is the Kth of that nozzle: the 2nd is dropped, the 4th
// comes on a new totaliser.
TEST_F(standin_Link, GeneratedFillsShowATotaliserGapAndAReset) {
    Sim sim({"--generate", "6000", "--nozzles", "01", "--drop-fill", "2", "--reset-totaliser", "4",
             "--seed", "7"});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(module().InicializaSocket(sim.address()));
    const Collected c = collect(4);
    ASSERT_EQ(c.fills.size(), 4u);
    // The totaliser reading before fill i: its totaliser minus its volume.
    const auto before = [&](std::size_t i) {
        return c.fills[i].encerrante - c.fills[i].quantidade;
    };
    // The 3rd follows the 1st after a fill's worth (3 litres at least) that was never served.
    EXPECT_GE(before(1) - c.fills[0].encerrante, 3.0 - 1e-6);
    // The 4th starts from 0; the 5th follows it directly.
    EXPECT_NEAR(before(2), 0.0, 1e-6);
    EXPECT_NEAR(before(3), c.fills[2].encerrante, 1e-6);
}

// The sequence numbers 2, 3 and 4 follow the first FILL's 1. ACK of a held id answers 1; a second
// ACK of it answers 0, since it is gone; ACK without an id is an ERR.
TEST_F(standin_Link, AckLetsAFillGoWithoutAskingForTheNext) {
    Sim sim({"--scenario", WriteScenario(dir, {kFillA, kFillB})});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    WireClient client(sim.address());
    ASSERT_TRUE(client.connected());
    const auto a = client.Request({"FILL", "0"});
    ASSERT_TRUE(a && a->size() == 12u);
    EXPECT_EQ(client.Request({"ACK", (*a)[2]}), (standin::Fields{"ACK", "2", "1"}));
    EXPECT_EQ(client.Request({"ACK", (*a)[2]}), (standin::Fields{"ACK", "3", "0"})); // gone
    EXPECT_EQ(client.Request({"ACK"}), (standin::Fields{"ERR", "4", "ACK takes a fill id"}));
    const auto b = client.Request({"FILL", "0"});
    ASSERT_TRUE(b && b->size() == 12u);
    // Field 9 is "B": acknowledging A released it without asking for a fill.
    EXPECT_EQ((*b)[9], "B");
}

// module is the library the first host loads; nextNozzle is what the second host, using the normal
// module, is served.
struct ForgetCase {
    const char *name;
    const char *module;     // takes the first fill, then its host dies
    const char *nextNozzle; // what a new link is served next
};

void PrintTo(const ForgetCase &c, std::ostream *os) {
    *os << c.module;
}

class standin_HostDies : public standin_Link, public testing::WithParamInterface<ForgetCase> {};

// Runs a host that takes one fill through the module and dies; the nozzle code it took.
QString takeFillAndDie(const QString &module, const QByteArray &address) {
    QProcess host;
    host.start(QStringLiteral(TW_TAKE_FILL), {module, QString::fromLatin1(address)});
    if (!host.waitForFinished(30000) || host.exitCode() != 0)
        return QStringLiteral("(failed: %1)")
            .arg(QString::fromLocal8Bit(host.readAllStandardError()));
    return QString::fromLatin1(host.readAllStandardOutput()).trimmed();
}

TEST_P(standin_HostDies, RightAfterTakingAFill) {
    Sim sim({"--scenario", WriteScenario(dir, {kFillA, kFillB})});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    const QString module = QStringLiteral(TW_BINARY_DIR "/") + QLatin1String(GetParam().module);
    // The first host takes A and exits without closing.
    EXPECT_EQ(takeFillAndDie(module, sim.address()), QStringLiteral("01"));
    EXPECT_EQ(takeFillAndDie(QStringLiteral(TW_BINARY_DIR "/libautomacao.so"), sim.address()),
              QLatin1String(GetParam().nextNozzle));
}

INSTANTIATE_TEST_SUITE_P(
    Tcp, standin_HostDies,
    testing::Values(
        // The fill was never acknowledged: served again, nothing lost.
        ForgetCase{"normal_module_serves_it_again", "libautomacao.so", "01"},
        // The module let it go before returning: the dead host took it with it.
        ForgetCase{"forgetful_module_lost_it", "libautomacao-forgetful.so", "02"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
