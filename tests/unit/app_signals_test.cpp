#include "app/TerminationSignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

#include <csignal>
#include <fcntl.h>
#include <set>

namespace {

std::set<int> openDescriptors() {
    std::set<int> fds;
    const QStringList names = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files);
    for (const QString &name : names) {
        fds.insert(name.toInt());
    }
    return fds;
}

// A program the tray program starts (a browser, a shell) must not keep the signal pair open:
// it would hold the program's own wake-up line for as long as it runs.
TEST(TerminationSignals, TheirDescriptorsAreClosedInStartedPrograms) {
    const std::set<int> before = openDescriptors();
    tw::TerminationSignals termination([] {});
    int created = 0;
    for (const int fd : openDescriptors()) {
        if (before.count(fd) == 0 && ::fcntl(fd, F_GETFD) != -1) {
            ++created;
            EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
        }
    }
    EXPECT_GE(created, 2) << "the signal pair was not found";
}

TEST(TerminationSignals, SigtermReachesTheEventLoop) {
    bool called = false;
    tw::TerminationSignals termination([&called] { called = true; });
    ASSERT_EQ(::raise(SIGTERM), 0);
    const QDeadlineTimer deadline(10000);
    while (!called && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    EXPECT_TRUE(called);
}

} // namespace
