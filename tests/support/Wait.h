#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace twtest {

// Handles events until `condition` holds or `ms` have passed; false when it never held. For
// work that another thread reports back through the event loop.
template <class Condition> bool WaitFor(Condition &&condition, int ms = 15000) {
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace twtest
