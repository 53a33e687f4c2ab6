#pragma once

#include "automation/FillReading.h"
#include "automation/Module.h"
#include "capture/CaptureStatus.h"
#include "capture/CycleView.h"
#include "journal/Journal.h"
#include "store/Connection.h"
#include "store/Regional.h"

#include <QDateTime>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tw {

class EZSQLException;

// Settings the cycle reads; fixed once start-up has run.
struct CycleSettings {
    qint32 posto_real = 0;
    qint32 posto_aux = 0;
    QString limpar_memo = QStringLiteral("S");
    // Recorded fills are kept in the journal this long.
    int journalDays = 90;
    // What a nozzle's totaliser may move beyond its fill's volume before it counts as a gap,
    // besides the rounding of the numbers themselves.
    double toleranceLitres = 0.01;
};

// One poll of the module, and the recording of what the journal holds. A fill taken from the
// module is kept in the journal before it is shown, numbered or recorded; it is recorded from
// there, oldest first. Its totaliser reading is checked against the previous fill of its
// nozzle as it is kept; what does not add up is filed, never failed. While the database is away
// fills are still taken and wait in the journal; a lost connection is tried again after 1 s, then
// at growing intervals up to 15 s. Nothing escapes Timer1Timer: every failure is counted, shown,
// filed or kept in the status.
class PollCycle {
public:
    using Clock = std::function<QDateTime()>;
    using ErrorFileWriter = std::function<void(const QString &)>;
    using JournalOpener = std::function<std::unique_ptr<Journal>()>;

    static constexpr std::chrono::seconds kFirstReconnect{1};
    static constexpr std::chrono::seconds kLongestReconnect{15};
    // A journal that could not be opened is tried again this often.
    static constexpr std::chrono::seconds kJournalRetry{5};
    // How long one cycle may spend recording a backlog before the module is polled again.
    static constexpr std::chrono::milliseconds kRecordingBudget{400};
    // The journal is pruned when due, and looked at for fills resent from outside, once in
    // this many cycles (about 2 s apart).
    static constexpr int kMaintenanceEvery = 4;

    PollCycle(Module &module, Connection &db, CycleView &view, CycleSettings settings,
              const std::vector<qint32> &bombas, JournalOpener openJournal,
              Clock clock = &QDateTime::currentDateTime, ErrorFileWriter errorFile = nullptr);
    ~PollCycle();

    // One cycle: reconnect when due, take one fill from the module into the journal, and record
    // pending fills. True when pending fills remain that could be recorded at once.
    bool Timer1Timer();

    // The moments between reading a fill and marking it recorded, for a probe to watch: after
    // the module handed it over, after the journal kept it, after its number was drawn, and
    // after its insert, before the journal says so.
    enum class Step { Read, Kept, Numbered, Inserted };
    void SetStepProbe(std::function<void(Step)> probe) { probe_ = std::move(probe); }

    // From any thread: the cycle in flight stops at its next step; a statement cancelled
    // meanwhile leaves its fill pending and is not filed as an outage.
    void RequestStop() { stop_ = true; }

    // Writes what the journal still holds in memory (the last fills' marks).
    void FlushJournal();

    const CaptureStatus &Status() const { return status_; }
    // The events since the last call.
    std::vector<CaptureEvent> TakeEvents() { return std::exchange(events_, {}); }
    qint32 errosTry() const { return status_.errosTry; }
    bool DatabaseReachable() const { return !status_.databaseLostSince.isValid(); }

private:
    enum class Outcome { Recorded, NoCashDay, Failed, Waiting, JournalDown };

    bool ensureJournal();
    void maintainJournal();
    void reconnectWhenDue();
    bool keepFillInHand();
    void takeFill();
    bool keep(const FillBuffer &record, const QDateTime &readAt);
    void reportContinuity(const TFillReading &fill, const Continuity &continuity);
    bool recordPending();
    Outcome record(const JournalFill &entry);
    Outcome recordNow(const JournalFill &entry, const TFillReading &fill);
    void showHead(const TFillReading &fill);
    void showTail(qint32 bico, qint32 origem);
    void databaseLost(const EZSQLException &failure);
    void journalFailed(const std::exception &failure, const QString &rawText = QString());
    void journalWritten();
    void countFailure();
    void file(const QString &text);
    void reached(Step step) {
        if (probe_) {
            probe_(step);
        }
    }

    Module &module_;
    Connection &db_;
    CycleView &view_;
    CycleSettings settings_;
    const std::vector<qint32> &bombas_;
    JournalOpener openJournal_;
    Clock clock_;
    ErrorFileWriter errorFile_;
    Regional regional_;
    std::function<void(Step)> probe_;

    CaptureStatus status_;
    std::vector<CaptureEvent> events_;
    std::atomic<bool> stop_ = false;

    std::unique_ptr<Journal> journal_;
    bool journalOk_ = true;
    QDateTime nextJournalAttempt_;
    QDateTime nextPrune_;
    int cyclesToMaintenance_ = 0;
    // A fill the module handed over that the journal could not keep yet.
    struct InHand {
        FillBuffer record;
        QDateTime readAt;
    };
    std::optional<InHand> inHand_;
    // Fills an earlier attempt may have recorded: found in bicos before they are recorded again.
    std::set<qint64> uncertain_;

    std::chrono::seconds reconnectPause_ = kFirstReconnect;
    QDateTime nextReconnect_;
};

} // namespace tw
