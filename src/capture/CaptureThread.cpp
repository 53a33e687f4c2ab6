/*
 * Runs the poll cycle on a QThread of its own. A context object moved to that thread owns the
 * single-shot poll timer, and all work is queued to it, so cycles, jobs and shutdown run there one
 * after another. View collects each cycle's log steps, which reach the receiver together with the
 * status in one report.
 */
#include "capture/CaptureThread.h"

#include <QTimer>

namespace tw {

namespace {

// Runs its action when the scope ends, however it ends.
class RearmOnExit {
public:
    // Used by runCycle so the timer is armed again even when something below throws.
    explicit RearmOnExit(std::function<void()> action)
        : action_(std::move(action)) {}
    ~RearmOnExit() { action_(); }
    RearmOnExit(const RearmOnExit &) = delete;
    RearmOnExit &operator=(const RearmOnExit &) = delete;

private:
    std::function<void()> action_;
};

} // namespace

// Collects what a cycle shows, to be handed to the window in one report.
class CaptureThread::View : public CycleView {
public:
    void ClearLog() override { steps.push_back({CaptureReport::ViewStep::Kind::Clear, {}, 0}); }
    void AppendLog(const QString &line) override {
        steps.push_back({CaptureReport::ViewStep::Kind::Line, line, 0});
    }
    void ShowErrorCount(qint32 errosTry) override {
        steps.push_back({CaptureReport::ViewStep::Kind::ErrorCount, {}, errosTry});
    }
    std::vector<CaptureReport::ViewStep> steps;
};

CaptureThread::CaptureThread(Setup setup, QObject *receiver,
                             std::function<void(const CaptureReport &)> onReport)
    : db_(setup.db)
    , receiver_(receiver)
    , onReport_(std::move(onReport))
    , view_(std::make_unique<View>())
    , context_(std::make_unique<QObject>()) {
    cycle_ = std::make_unique<PollCycle>(setup.module, setup.db, *view_, std::move(setup.settings),
                                         setup.bombas, std::move(setup.openJournal),
                                         std::move(setup.clock), std::move(setup.errorFile));
    // Starting from the cycle's initial status means a first cycle with nothing new publishes
    // nothing.
    published_ = cycle_->Status();
    // Parented to the context before moveToThread, so it moves with the context and its timeouts
    // run runCycle on the capture thread.
    Timer1 = new QTimer(context_.get());
    Timer1->setSingleShot(true);
    Timer1->setInterval(kPollIntervalMs);
    QObject::connect(Timer1, &QTimer::timeout, context_.get(), [this] { runCycle(); });
    thread_.setObjectName(QStringLiteral("capture"));
    context_->moveToThread(&thread_);
    thread_.start();
}

CaptureThread::~CaptureThread() {
    if (thread_.isRunning()) {
        // Waits without limit and has no links to close.
        Stop(nullptr, -1);
    }
    // The context, now without its timer, is an idle object of an ended thread.
}

void CaptureThread::post(std::function<void()> work) {
    QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

void CaptureThread::StartPolling() {
    polling_ = true;
    post([this] {
        // An armed timer means a chain of cycles is already running, so a second StartPolling does
        // not start another.
        if (polling_ && Timer1 && !Timer1->isActive()) {
            runCycle();
        }
    });
}

void CaptureThread::StopPolling() {
    polling_ = false;
    post([this] {
        if (Timer1) {
            Timer1->stop();
        }
    });
}

void CaptureThread::Run(std::function<bool()> job, std::function<void(bool)> done) {
    post([this, job = std::move(job), done = std::move(done)] {
        const bool result = job();
        QMetaObject::invokeMethod(
            receiver_, [done, result] { done(result); }, Qt::QueuedConnection);
    });
}

void CaptureThread::runCycle() {
    Timer1->stop();
    bool backlog = false;
    // Armed again whatever happens below, publishing the report included.
    const RearmOnExit rearm([this, &backlog] {
        if (polling_ && Timer1) {
            // A cycle that reports a backlog is followed at once (0 ms); otherwise the next one
            // starts 500 ms after this one ended.
            Timer1->start(backlog ? 0 : kPollIntervalMs);
        }
    });
    try {
        backlog = cycle_->Timer1Timer();
    } catch (const std::exception &failure) {
        // the cycle handles its own failures; this is the last line of defence
        qWarning("tankwarden: poll cycle: %s", failure.what());
    } catch (...) {
        qWarning("tankwarden: poll cycle: unknown failure");
    }
    publish();
}

void CaptureThread::publish() {
    CaptureReport report;
    // Takes the collected steps and leaves the view empty for the next cycle.
    report.view = std::exchange(view_->steps, {});
    report.status = cycle_->Status();
    report.events = cycle_->TakeEvents();
    if (report.view.empty() && report.events.empty() && report.status == published_) {
        return; // an idle cycle wakes nobody
    }
    published_ = report.status;
    QMetaObject::invokeMethod(
        receiver_, [onReport = onReport_, report = std::move(report)] { onReport(report); },
        Qt::QueuedConnection);
}

bool CaptureThread::Stop(std::function<void()> closeLinks, int waitMs) {
    polling_ = false;
    // These two run on the calling thread, so a cycle or statement in flight is asked to end
    // without waiting for the queued work below.
    cycle_->RequestStop();
    db_.Cancel();
    post([this, closeLinks = std::move(closeLinks)] {
        Timer1->stop();
        cycle_->FlushJournal();
        if (closeLinks) {
            closeLinks();
        }
        // deleted on this thread as it finishes, so nothing of it outlives the thread
        Timer1->deleteLater();
        // Nulled so that the rearm in runCycle and a pending StartPolling find no timer and start
        // nothing.
        Timer1 = nullptr;
        thread_.quit();
    });
    // A negative waitMs waits until the thread ends.
    return waitMs < 0 ? thread_.wait() : thread_.wait(QDeadlineTimer(waitMs));
}

} // namespace tw
