#include "app/InstanceGuard.h"

#include <QDir>
#include <QStandardPaths>

namespace tw {

InstanceGuard::InstanceGuard(const QString &lockPath)
    : lock_(lockPath) {
    // Never stale by age: a running instance may hold it for months.
    lock_.setStaleLockTime(0);
}

bool InstanceGuard::Acquire() {
    return lock_.isLocked() || lock_.tryLock(0);
}

QString InstanceGuard::DefaultLockPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QDir::tempPath();
    }
    return QDir(dir).filePath(QStringLiteral("tankwarden.lock"));
}

} // namespace tw
