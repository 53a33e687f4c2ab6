#include "CycleFixture.h"
#include "capture/PumpMap.h"
#include "store/Query.h"

#include <gtest/gtest.h>

namespace {

tw::TFillReading Fill(const char *raw) {
    tw::TFillReading f;
    f.codigo_bico = QStringLiteral("01");
    f.valor_total = 500000;
    f.quantidade = 8.5;
    f.valor_unitario = 58820;
    f.data = twtest::RegionalDateText(QDate(2026, 12, 11));
    f.hora = QStringLiteral("08:00:00");
    f.texto_bruto = QString::fromLatin1(raw);
    f.encerrante = 1000;
    return f;
}

// The server goes away and comes back while the program runs: no fill is taken from the
// module while it is away, the outage and the recovery are filed once each, and recording
// resumes on its own.
TEST(DatabaseOutage, FillsWaitInTheConcentratorUntilTheServerIsBack) {
    twtest::ScratchServer server;
    twtest::TestDb db(server.Info());
    db.Exec("INSERT INTO cad_bomba (bomba, origem, equivalente, ativa) VALUES (3, 1, '01', 'S')");
    tw::Connection conn(db.Settings());
    conn.Connect();
    tw::FakeModule module;
    twtest::RecordingView view;
    twtest::ErrorFile errors;
    QDateTime now = twtest::FixedNow();
    tw::PollCycle cycle(
        module, conn, view, tw::CycleSettings{1, 2, QStringLiteral("N")},
        tw::CarregarBombas(conn, 1, 2), [&now] { return now; }, errors.Writer());

    module.queueFill(Fill("first"));
    cycle.Timer1Timer();
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM bicos"), "1");

    server.Down();
    module.queueFill(Fill("second"));
    for (int i = 0; i < 3; ++i) {
        cycle.Timer1Timer();
        now = now.addMSecs(500);
    }
    EXPECT_EQ(module.pendingFills(), 1u) << "no fill is taken while the database is away";
    EXPECT_FALSE(cycle.DatabaseReachable());
    EXPECT_EQ(cycle.errosTry(), 1) << "the outage counts once, not once per cycle";
    QStringList entries = errors.Entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].startsWith(
        QStringLiteral("EZSQLException error raised, with message : SQL Error: ")))
        << entries[0].toStdString();

    server.Up();
    cycle.Timer1Timer();
    EXPECT_EQ(module.pendingFills(), 1u)
        << "reconnections are spaced out, so a host that does not answer cannot freeze the "
           "window every half second";
    now = now.addSecs(tw::PollCycle::kReconnectIntervalSeconds);
    cycle.Timer1Timer();
    EXPECT_TRUE(cycle.DatabaseReachable());
    EXPECT_EQ(module.pendingFills(), 0u);
    tw::Connection check(db.Settings());
    check.Connect();
    tw::Query q(check);
    q.Add(QStringLiteral("select count(*) n, max(id) last from bicos"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("n")).AsInteger(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("last")).AsInteger(), 2);
    entries = errors.Entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1], QStringLiteral("Conexão com o banco de dados restabelecida.\r"));
    EXPECT_EQ(view.lines.size(), 24) << "both fills shown, nothing cleared";
}

} // namespace
