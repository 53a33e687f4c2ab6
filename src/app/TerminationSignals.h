#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace tw {

// Turns SIGTERM, SIGINT and SIGHUP (a session ending, a service stopping, Ctrl-C) into a
// call on the event loop, so the program can close the concentrator link before it ends:
// a link left open leaves the last fill unacknowledged, and it would be recorded twice.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void()> onTerminate, QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    std::function<void()> onTerminate_;
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace tw
