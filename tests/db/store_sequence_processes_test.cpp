/*
 * Starts four worker processes, each drawing 60 numbers from seq_bicos over its own connection,
 * and checks their combined output. That output must be exactly 1 through 240 with no repeat, each
 * worker's numbers must rise, and the counter must end at 240 in a single row. Each worker prints
 * "ready" once connected. Only after every worker has reported does the test send "go" to all of
 * them, so their draws run at the same time.
 */
#include "TestDb.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <memory>
#include <set>
#include <vector>

namespace {

// Several programs, each in its own process with its own connection, drawing from one counter
// at the same time: the table lock must keep every number unique.
TEST(store_SequenceProcesses, SimultaneousDrawsNeverRepeatAndEndAtTheTotal) {
    constexpr int kProcesses = 4;
    constexpr int kEach = 60;
    twtest::TestDb db;
    const twtest::ServerInfo &s = db.Server();
    // The arguments follow the worker's expected order: host, port, user, password, database,
    // table, count.
    const QStringList args{QString::fromStdString(s.host),
                           QString::number(s.port),
                           QString::fromStdString(s.user),
                           QString::fromStdString(s.password),
                           QString::fromStdString(db.Name()),
                           QStringLiteral("seq_bicos"),
                           QString::number(kEach)};

    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < kProcesses; ++i) {
        auto p = std::make_unique<QProcess>();
        // Worker error text is forwarded to the test's own stderr, while stdout stays captured for
        // the numbers.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(TW_STORE_SEQUENCE_WORKER), args);
        ASSERT_TRUE(p->waitForStarted(10000)) << p->errorString().toStdString();
        workers.push_back(std::move(p));
    }
    // all connected before any draws, so the draws overlap
    for (auto &p : workers) {
        // The "ready" line may arrive in pieces, so reads are waited for until a whole line is
        // there.
        while (!p->canReadLine()) {
            ASSERT_TRUE(p->waitForReadyRead(20000)) << "worker never got ready";
        }
        ASSERT_EQ(p->readLine().trimmed(), QByteArray("ready"));
    }
    for (auto &p : workers) {
        p->write("go\n");
        // Closing the write channel ends the worker's input once "go" has been sent.
        p->closeWriteChannel();
    }

    std::multiset<int> drawn;
    for (auto &p : workers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
        const QList<QByteArray> lines = p->readAllStandardOutput().split('\n');
        // Starting at 0 means a worker's first number must be at least 1.
        int last = 0;
        for (const QByteArray &line : lines) {
            if (line.isEmpty()) {
                continue;
            }
            const int n = line.toInt();
            EXPECT_GT(n, last) << "one process's numbers must rise";
            last = n;
            drawn.insert(n);
        }
    }

    // 4 processes × 60 draws = 240 numbers expected in all.
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(kProcesses * kEach));
    const std::set<int> unique(drawn.begin(), drawn.end());
    EXPECT_EQ(unique.size(), drawn.size()) << "a number was handed out twice";
    EXPECT_EQ(*unique.begin(), 1);
    EXPECT_EQ(*unique.rbegin(), kProcesses * kEach);
    EXPECT_EQ(db.Scalar("SELECT sequencia FROM seq_bicos"), std::to_string(kProcesses * kEach));
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM seq_bicos"), "1");
}

} // namespace
