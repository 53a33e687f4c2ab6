/*
 * Makes a file read-only until the object is destroyed. As root it sets the file system's
 * immutable flag through ioctl; otherwise it limits the permission bits to owner and group read.
 * The destructor undoes only what was applied, using the same mechanism it chose, and reason_
 * keeps the error text when applying failed.
 */
#include "Unwritable.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace twtest {

Unwritable::Unwritable(const QString &path)
    : path_(path) {
    // The choice is stored in immutable_ so that the destructor reverses the same mechanism.
    if (::geteuid() == 0) {
        immutable_ = true;
        applied_ = setImmutable(true);
    } else {
        applied_ = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        if (!applied_) {
            reason_ = QStringLiteral("cannot change the permissions of ") + path;
        }
    }
}

Unwritable::~Unwritable() {
    if (!applied_) {
        return;
    }
    if (immutable_) {
        setImmutable(false);
    } else {
        // This sets owner read-write and group read; it does not restore the file's earlier mode.
        QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup);
    }
}

bool Unwritable::setImmutable(bool on) {
    const int fd = ::open(path_.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason_ = QStringLiteral("cannot open %1: %2")
                      .arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    int flags = 0;
    // The current flags are read first, so clearing or setting only the immutable bit keeps the
    // file's other attributes.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!ok) {
        reason_ = QStringLiteral("no immutable attribute here (%1)")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::close(fd);
    return ok;
}

} // namespace twtest
