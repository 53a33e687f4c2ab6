#pragma once

#include <QLockFile>
#include <QString>

namespace tw {

// One running instance per user: a lock file held for the life of the process. The lock of
// an instance that died is stale and never blocks.
class InstanceGuard {
public:
    explicit InstanceGuard(const QString &lockPath = DefaultLockPath());
    // True when this process now holds the lock (or already did).
    bool Acquire();

    static QString DefaultLockPath();

private:
    QLockFile lock_;
};

} // namespace tw
