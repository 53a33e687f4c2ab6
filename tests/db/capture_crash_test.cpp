#include "TestDb.h"
#include "Wait.h"
#include "journal/Journal.h"
#include "standin_Processes.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {

// The station killed at each moment between reading a fill and the journal's mark that it is
// recorded, then started again: every fill the concentrator served is in bicos exactly once.
TEST(CrashConsistency, KilledAtEachStepEveryFillIsRecordedExactlyOnce) {
    struct Case {
        const char *what;
        const char *step; // where the first run dies, on the second fill; or killed by the test
                          // while the first fill's insert waits
        bool insertInFlight;
    };
    const Case cases[] = {
        {"after the module handed the fill over", "read", false},
        {"after the journal kept it", "kept", false},
        {"after its number was drawn", "numbered", false},
        {"after its insert, before the journal's mark", "inserted", false},
        {"while its insert waits on the server", nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        twtest::TestDb db;
        db.Exec(
            "INSERT INTO cad_bomba (bomba, origem, equivalente, ativa) VALUES (3, 1, '01', 'S');"
            "INSERT INTO caixa (origem, data, turno) VALUES (1, '2026-12-11', 1)");
        QTemporaryDir work;
        standin_test::Sim sim({QStringLiteral("--scenario"),
                               standin_test::WriteScenario(
                                   work, {QStringLiteral("01|10.00|2.000|5.000|11/12/2026|08:00|"
                                                         "first|200|1000"),
                                          QStringLiteral("01|20.00|4.000|5.000|11/12/2026|08:01|"
                                                         "second|400|1004"),
                                          QStringLiteral("01|30.00|6.000|5.000|11/12/2026|08:02|"
                                                         "third|600|1010")})});
        ASSERT_TRUE(sim.started()) << sim.error().toStdString();
        const tw::ConnectionSettings s = db.Settings();
        const QString journal = work.filePath(QStringLiteral("diario.sqlite"));
        const QStringList args{s.host,
                               QString::number(s.port),
                               s.user,
                               s.password,
                               s.database,
                               journal,
                               QStringLiteral(TW_MODULE),
                               QString::fromLatin1(sim.address())};

        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        std::optional<twtest::RawSession> locker;
        if (c.insertInFlight) {
            locker.emplace(db.Server(), db.Name());
            locker->Exec("LOCK TABLES bicos WRITE");
            first.start(QStringLiteral(TW_CHILD), args);
            // the first fill's copy in log means its insert is on its way and must wait
            ASSERT_TRUE(
                twtest::WaitFor([&] { return db.Scalar("SELECT COUNT(*) FROM log") == "1"; }));
            first.kill();
        } else {
            first.start(QStringLiteral(TW_CHILD),
                        args + QStringList{QString::fromLatin1(c.step), QStringLiteral("2")});
        }
        ASSERT_TRUE(first.waitForFinished(60000));
        EXPECT_EQ(first.exitStatus(), QProcess::CrashExit) << "the first run was to die";
        locker.reset(); // unlocks: an insert the server still holds goes through now

        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral(TW_CHILD), args);
        ASSERT_TRUE(second.waitForFinished(60000));
        ASSERT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << "the second run recorded everything and ended";

        EXPECT_EQ(db.Rows("SELECT encerrante FROM bicos ORDER BY encerrante"),
                  (std::vector<twtest::Row>{{"1000.00"}, {"1004.00"}, {"1010.00"}}));
        tw::Journal kept(journal, tw::Journal::Open::ExistingOnly);
        EXPECT_TRUE(kept.Unrecorded().empty());
    }
}

} // namespace
