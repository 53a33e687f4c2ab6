#include "CycleFixture.h"
#include "store/Query.h"

#include <gtest/gtest.h>

namespace {

tw::TFillReading Fill(const char *raw, double totaliser) {
    tw::TFillReading f;
    f.codigo_bico = QStringLiteral("01");
    f.valor_total = 500000;
    f.quantidade = 8.5;
    f.valor_unitario = 58820;
    f.data = twtest::RegionalDateText(QDate(2026, 12, 11));
    f.hora = QStringLiteral("08:00:00");
    f.texto_bruto = QString::fromLatin1(raw);
    f.encerrante = totaliser;
    return f;
}

class DatabaseOutage : public ::testing::Test {
protected:
    void SetUp() override {
        db.Exec(
            "INSERT INTO cad_bomba (bomba, origem, equivalente, ativa) VALUES (3, 1, '01', 'S')");
        conn.Connect();
    }

    // Rows of bicos, read on a session of the test's own opened for the purpose: the fixture's
    // session does not survive the restart.
    std::vector<twtest::Row> Recorded() {
        twtest::RawSession session(server.Info(), db.Name());
        return session.Rows("SELECT id, encerrante FROM bicos ORDER BY id");
    }

    void Tick(twtest::CycleRig &r, int seconds) {
        r.now = r.now.addSecs(seconds);
        r.Cycle().Timer1Timer();
    }

    twtest::ScratchServer server;
    twtest::TestDb db{server.Info()};
    tw::Connection conn{db.Settings()};
};

// The server goes away while the program runs: fills are still taken and wait in the journal,
// the outage is counted and filed once, reconnection is tried after 1 s and then at growing
// intervals, and once the server is back the waiting fills are recorded in order, back to back.
TEST_F(DatabaseOutage, FillsWaitInTheJournalAndAreRecordedInOrderWhenTheServerIsBack) {
    twtest::CycleRig r(conn, tw::CycleSettings{1, 2, QStringLiteral("N")});
    r.module.queueFill(Fill("first", 1000));
    r.Cycle().Timer1Timer();
    ASSERT_EQ(Recorded().size(), 1u);

    server.Down();
    r.module.queueFill(Fill("second", 1008.5));
    r.module.queueFill(Fill("third", 1017));
    r.module.queueFill(Fill("fourth", 1025.5));
    Tick(r, 0); // the statement fails: the outage begins
    EXPECT_FALSE(r.Cycle().DatabaseReachable());
    EXPECT_EQ(r.Cycle().Status().databaseLostSince, r.now);
    Tick(r, 1); // a reconnection fails; the next comes 2 s later
    Tick(r, 1);
    EXPECT_EQ(r.module.pendingFills(), 0u) << "fills are taken while the database is away";
    EXPECT_EQ(r.States(), "recorded,pending,pending,pending");
    EXPECT_EQ(r.Cycle().Status().pending, 3);
    EXPECT_EQ(r.Cycle().errosTry(), 1) << "the outage counts once, not once per fill";
    QStringList entries = r.errors.Entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].startsWith(
        QStringLiteral("EZSQLException error raised, with message : SQL Error: ")))
        << entries[0].toStdString();
    EXPECT_EQ(r.view.lines.filter(QStringLiteral("Pendente: ")).size(), 3)
        << "each waiting fill says so in the view";
    EXPECT_EQ(r.Cycle().TakeEvents(),
              std::vector<tw::CaptureEvent>{tw::CaptureEvent::DatabaseLost});

    server.Up();
    Tick(r, 0);
    EXPECT_FALSE(r.Cycle().DatabaseReachable()) << "not yet due: 2 s after the failed attempt";
    Tick(r, 1);
    EXPECT_TRUE(r.Cycle().DatabaseReachable());
    EXPECT_EQ(Recorded(),
              (std::vector<twtest::Row>{
                  {"1", "1000.00"}, {"2", "1008.50"}, {"3", "1017.00"}, {"4", "1025.50"}}))
        << "in order, back to back in one cycle";
    EXPECT_EQ(r.States(), "recorded,recorded,recorded,recorded");
    EXPECT_EQ(r.Cycle().Status().pending, 0);
    EXPECT_FALSE(r.Cycle().Status().databaseLostSince.isValid());
    entries = r.errors.Entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1], QStringLiteral("Conexão com o banco de dados restabelecida.\r"));
    EXPECT_EQ(r.Cycle().TakeEvents(),
              std::vector<tw::CaptureEvent>{tw::CaptureEvent::DatabaseBack});
}

// A restart between two fills is over before the first reconnection: the loss and the
// recovery are still filed, and the fill is recorded once.
TEST_F(DatabaseOutage, AQuickRestartIsFiledAndLosesNothing) {
    twtest::CycleRig r(conn);
    r.Cycle().Timer1Timer();
    server.Down();
    server.Up();
    r.module.queueFill(Fill("after the restart", 2000));
    Tick(r, 0);
    EXPECT_EQ(r.States(), "pending");
    Tick(r, 1);
    EXPECT_EQ(Recorded(), (std::vector<twtest::Row>{{"1", "2000.00"}}));
    const QStringList entries = r.errors.Entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].startsWith(QStringLiteral("EZSQLException")))
        << entries[0].toStdString();
    EXPECT_EQ(entries[1], QStringLiteral("Conexão com o banco de dados restabelecida.\r"));
    EXPECT_EQ(r.Cycle().errosTry(), 1);
}

} // namespace
