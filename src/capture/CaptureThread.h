#pragma once

#include "capture/CaptureStatus.h"
#include "capture/CycleView.h"
#include "capture/PollCycle.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace tw {

// What one cycle has for the window: its log-view work, in order, and the state to show.
struct CaptureReport {
    struct ViewStep {
        enum class Kind { Clear, Line, ErrorCount } kind;
        QString line;
        qint32 errosTry = 0;
    };
    std::vector<ViewStep> view;
    CaptureStatus status;
    std::vector<CaptureEvent> events;
};

// Polling on a thread of its own. The module, the journal and the database connection are
// used there only, so the window never waits on the concentrator or the database. The poll
// timer lives there too: it is stopped on a cycle's entry and armed again on its exit, 500 ms
// later, or at once while a backlog remains.
class CaptureThread {
public:
    struct Setup {
        Module &module;
        Connection &db;
        CycleSettings settings;
        const std::vector<qint32> &bombas;
        PollCycle::JournalOpener openJournal;
        PollCycle::Clock clock = &QDateTime::currentDateTime;
        PollCycle::ErrorFileWriter errorFile = nullptr;
    };
    static constexpr int kPollIntervalMs = 500;

    // Reports reach `onReport` on `receiver`'s thread, and only when there is something new.
    CaptureThread(Setup setup, QObject *receiver,
                  std::function<void(const CaptureReport &)> onReport);
    ~CaptureThread();
    CaptureThread(const CaptureThread &) = delete;
    CaptureThread &operator=(const CaptureThread &) = delete;

    // Runs a cycle at once and from then on every 500 ms after the previous one ended.
    void StartPolling();
    // No further cycle starts; one in flight ends normally.
    void StopPolling();
    bool Polling() const { return polling_; }

    // Runs `job` on the capture thread, between two cycles, and `done` with its result on the
    // receiver's thread.
    void Run(std::function<bool()> job, std::function<void(bool)> done);

    // Ends the thread: a statement in flight is cancelled (its fill stays pending), then
    // `closeLinks` runs on the capture thread. False when the thread has not ended within
    // `waitMs` (a module call that does not return).
    bool Stop(std::function<void()> closeLinks, int waitMs);

private:
    class View;
    void runCycle();
    void publish();
    void post(std::function<void()> work);

    Connection &db_;
    QObject *receiver_;
    std::function<void(const CaptureReport &)> onReport_;
    std::unique_ptr<View> view_;
    std::unique_ptr<PollCycle> cycle_;
    QThread thread_;
    std::unique_ptr<QObject> context_; // lives on the capture thread
    QTimer *Timer1 = nullptr;          // owned by context_
    std::atomic<bool> polling_ = false;
    CaptureStatus published_;
};

} // namespace tw
