/*
 * Checks the single-instance lock from outside the test process by starting the lock probe as a
 * child. Each Probe starts one copy and reads its one-line answer, and the copy holds the lock
 * until the Probe is destroyed and its input closes. The tests pair a live holder with later
 * probes and kill a holder so that its lock file is left behind. They also take write permission
 * away from folders, running the probe without the file-override capabilities so that a root run
 * still meets the denial. Each other failure case builds its own folder and compares the probe's
 * answer with a message filled with the lock path and folder path.
 */
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <unistd.h>

namespace {

class Probe {
public:
    // `wrapper`: a command the probe runs under (to take privileges away).
    explicit Probe(const QString &lockPath, QStringList wrapper = {}) {
        // The wrapper's words come first and the probe and lock path come last. takeFirst then
        // yields the program, for example setpriv with the probe as an argument, or the probe
        // itself when the wrapper is empty.
        wrapper << QStringLiteral(TW_PROBE) << lockPath;
        const QString program = wrapper.takeFirst();
        process_.start(program, wrapper);
        process_.waitForStarted(10000);
        // Each wait gives up after ten seconds; a probe that never answers leaves answer_ empty,
        // so the comparison fails instead of the test hanging.
        process_.waitForReadyRead(10000);
        answer_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~Probe() {
        // Closing the probe's input ends its read loop, so it exits and releases the lock; waiting
        // for it means the next probe never races a holder that is still leaving.
        process_.closeWriteChannel();
        process_.waitForFinished(10000);
    }
    const QString &Answer() const { return answer_; }
    void Kill() {
        process_.kill(); // no chance to remove its lock file
        // Waiting for the killed process to be gone is what lets the next probe show that a dead
        // holder's leftover file does not block.
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
    QString answer_;
};

// Root writes into any folder whatever its mode; without these capabilities it cannot.
QStringList withoutFileOverride() {
    // A non-root user is already denied by the folder's mode, so an empty list runs the probe
    // directly.
    if (::geteuid() != 0) {
        return {};
    }
    // Dropping both capabilities from the inheritable and the bounding set keeps the probe child
    // from regaining them.
    const QString caps = QStringLiteral("-dac_override,-dac_read_search");
    return {QStringLiteral("setpriv"), QStringLiteral("--inh-caps"), caps,
            QStringLiteral("--bounding-set"), caps};
}

TEST(InstanceGuard, ASecondInstanceIsRefusedAndADeadOnesLockNeverBlocks) {
    QTemporaryDir dir;
    const QString lock = dir.filePath(QStringLiteral("tankwarden.lock"));
    Probe first(lock);
    ASSERT_EQ(first.Answer(), QStringLiteral("acquired"));
    {
        // The second probe lives in its own scope, so it has exited before the next probe asks.
        Probe second(lock);
        EXPECT_EQ(second.Answer(), QStringLiteral("refused"));
    }
    // The temporary Probe is destroyed at the end of the statement, so it never keeps the lock for
    // the next check.
    EXPECT_EQ(Probe(lock).Answer(), QStringLiteral("refused")) << "the first still runs";
    first.Kill();
    EXPECT_EQ(Probe(lock).Answer(), QStringLiteral("acquired"));
}

TEST(InstanceGuard, ALiveHolderIsRefusedAlsoInAFolderThatCannotBeWritten) {
    QTemporaryDir dir;
    const QString lock = dir.filePath(QStringLiteral("tankwarden.lock"));
    Probe first(lock);
    ASSERT_EQ(first.Answer(), QStringLiteral("acquired"));
    // Only read and search remain on the folder, so a refusal must come from noticing the live
    // holder and not from failing to create the file.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_EQ(Probe(lock, withoutFileOverride()).Answer(), QStringLiteral("refused"));
    // Write permission is restored so that QTemporaryDir can remove the folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// One failure case, with its folder relative to the test's temporary folder and its expected
// answer, which may carry placeholders.
struct LockCase {
    const char *what;
    const char *folder;                        // inside the test's folder
    std::function<void(const QDir &)> arrange; // runs in the test's folder
    bool unprivileged;                         // the probe runs without file override
    const char *answer;                        // %1: the lock file, %2: its folder
};

TEST(InstanceGuard, AnyOtherLockFailureIsNamedNotTakenForASecondCopy) {
    const auto nothing = [](const QDir &) {};
    const LockCase cases[] = {
        {"a runtime folder that does not exist", "missing", nothing, false,
         "failed: Não foi possível criar o arquivo de trava %1: a pasta %2 não existe"},
        {"a runtime folder that cannot be written", "read-only",
         [](const QDir &d) {
             d.mkdir(QStringLiteral("read-only"));
             // These cases run unprivileged, because the folder's mode alone does not stop root.
             QFile::setPermissions(d.filePath(QStringLiteral("read-only")),
                                   QFile::ReadOwner | QFile::ExeOwner);
         },
         true,
         "failed: Não foi possível criar o arquivo de trava %1: sem permissão para escrever na "
         "pasta %2"},
        {"a file where the runtime folder should be", "plain-file",
         [](const QDir &d) {
             QFile f(d.filePath(QStringLiteral("plain-file")));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         false, "failed: Não foi possível criar o arquivo de trava %1: %2 não é uma pasta"},
        {"a lock file that can be neither read nor removed", "locked-away",
         [](const QDir &d) {
             d.mkdir(QStringLiteral("locked-away"));
             QFile f(d.filePath(QStringLiteral("locked-away/tankwarden.lock")));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // With every permission cleared, the probe cannot read the lock file once it runs
             // without file override.
             f.setPermissions(QFileDevice::Permissions());
         },
         true, "failed: O arquivo de trava %1 existe, mas não pode ser lido nem removido"},
        {"an empty lock file, its writer dead before writing it", "left-over",
         [](const QDir &d) {
             d.mkdir(QStringLiteral("left-over"));
             QFile f(d.filePath(QStringLiteral("left-over/tankwarden.lock")));
             // An empty lock file is left where a holder would have written; the expected answer
             // shows that the file is not taken for a live holder.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         false, "acquired"},
    };
    // Each case gets a fresh temporary folder, so the "missing" folder never exists and no case
    // sees another's files.
    for (const LockCase &c : cases) {
        QTemporaryDir temp;
        const QDir dir(temp.path());
        c.arrange(dir);
        const QString folder = dir.filePath(QString::fromUtf8(c.folder));
        const QString lock = folder + QStringLiteral("/tankwarden.lock");
        Probe probe(lock, c.unprivileged ? withoutFileOverride() : QStringList());
        QString expected = QString::fromUtf8(c.answer);
        // Only messages with placeholders are filled; arg(lock, folder) puts the lock path in %1
        // and its folder in %2, and "acquired" is compared as it stands.
        if (expected.contains(QLatin1Char('%'))) {
            expected = expected.arg(lock, folder);
        }
        EXPECT_EQ(probe.Answer(), expected) << c.what;
        // Write permission is given back so that the temporary folder can be removed; the cases
        // whose folder is absent or a plain file just call it on that path.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

} // namespace
