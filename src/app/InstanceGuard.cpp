#include "app/InstanceGuard.h"

#include "store/Failure.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tw {

namespace {

QString whyNotCreated(const QString &path, QLockFile::LockError error) {
    const QFileInfo folder(QFileInfo(path).absolutePath());
    const QString name = QDir::toNativeSeparators(folder.filePath());
    if (!folder.exists()) {
        return QStringLiteral("a pasta %1 não existe").arg(name);
    }
    if (!folder.isDir()) {
        return QStringLiteral("%1 não é uma pasta").arg(name);
    }
    if (error == QLockFile::PermissionError) {
        return QStringLiteral("sem permissão para escrever na pasta %1").arg(name);
    }
    return QStringLiteral("falha ao escrever na pasta %1").arg(name);
}

} // namespace

InstanceGuard::InstanceGuard(const QString &lockPath)
    : path_(lockPath)
    , lock_(lockPath) {
    // Never stale by age: a running instance may hold it for months.
    lock_.setStaleLockTime(0);
}

bool InstanceGuard::Acquire() {
    if (lock_.isLocked() || lock_.tryLock(0)) {
        return true;
    }
    if (lock_.error() != QLockFile::LockFailedError) {
        fail();
    }
    if (heldByLiveProcess()) {
        return false;
    }
    // The file names no process: its writer died before it had written it. Removing it fails
    // while a live process still holds it.
    if (lock_.removeStaleLockFile() && lock_.tryLock(0)) {
        return true;
    }
    if (lock_.error() == QLockFile::LockFailedError && heldByLiveProcess()) {
        return false;
    }
    fail();
}

// tryLock has already removed the lock of a process that is no longer running, so a lock
// file that still names one names a live one.
bool InstanceGuard::heldByLiveProcess() const {
    qint64 pid = 0;
    return lock_.getLockInfo(&pid, nullptr, nullptr);
}

void InstanceGuard::fail() const {
    const QString file = QDir::toNativeSeparators(path_);
    if (lock_.error() == QLockFile::LockFailedError) {
        throw EInOutError(
            QStringLiteral("O arquivo de trava %1 existe, mas não pode ser lido nem removido")
                .arg(file));
    }
    throw EInOutError(QStringLiteral("Não foi possível criar o arquivo de trava %1: %2")
                          .arg(file, whyNotCreated(path_, lock_.error())));
}

QString InstanceGuard::DefaultLockPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QDir::tempPath();
    }
    return QDir(dir).filePath(QStringLiteral("tankwarden.lock"));
}

} // namespace tw
