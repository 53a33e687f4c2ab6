#pragma once

#include <QLockFile>
#include <QString>

namespace tw {

// One running instance per user: a lock file held for the life of the process. The lock of
// an instance that died is stale and never blocks.
class InstanceGuard {
public:
    explicit InstanceGuard(const QString &lockPath = DefaultLockPath());
    // True when this process now holds the lock (or already did); false only when a live
    // process holds it. A lock file that cannot be made or read (a folder that does not exist
    // or cannot be written) throws EInOutError naming the file and the cause.
    bool Acquire();

    static QString DefaultLockPath();

private:
    bool heldByLiveProcess() const;
    [[noreturn]] void fail() const;

    QString path_;
    QLockFile lock_;
};

} // namespace tw
