#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

class Probe {
public:
    explicit Probe(const QString &lockPath) {
        process_.start(QStringLiteral(TW_PROBE), {lockPath});
        process_.waitForStarted(10000);
        process_.waitForReadyRead(10000);
        answer_ = QString::fromLatin1(process_.readLine()).trimmed();
    }
    ~Probe() {
        process_.closeWriteChannel();
        process_.waitForFinished(10000);
    }
    const QString &Answer() const { return answer_; }
    void Kill() {
        process_.kill(); // no chance to remove its lock file
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
    QString answer_;
};

TEST(InstanceGuard, ASecondInstanceIsRefusedAndADeadOnesLockNeverBlocks) {
    QTemporaryDir dir;
    const QString lock = dir.filePath(QStringLiteral("tankwarden.lock"));
    Probe first(lock);
    ASSERT_EQ(first.Answer(), QStringLiteral("acquired"));
    {
        Probe second(lock);
        EXPECT_EQ(second.Answer(), QStringLiteral("refused"));
    }
    EXPECT_EQ(Probe(lock).Answer(), QStringLiteral("refused")) << "the first still runs";
    first.Kill();
    EXPECT_EQ(Probe(lock).Answer(), QStringLiteral("acquired"));
}

} // namespace
