#pragma once

#include <QString>

namespace twtest {

// Makes a file unwritable for the life of the object, also for a process that is already
// writing to it: the immutable attribute when running as root (root ignores permissions),
// the permission bits otherwise. applied() is false where neither works (a file system or a
// container without the attribute); the test then says so and skips.
class Unwritable {
public:
    explicit Unwritable(const QString &path);
    ~Unwritable();
    Unwritable(const Unwritable &) = delete;
    Unwritable &operator=(const Unwritable &) = delete;

    bool applied() const { return applied_; }
    const QString &reason() const { return reason_; }

private:
    bool setImmutable(bool on);
    QString path_;
    bool applied_ = false;
    bool immutable_ = false;
    QString reason_;
};

} // namespace twtest
