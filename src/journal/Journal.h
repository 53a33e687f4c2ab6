#pragma once

#include "automation/FillReading.h"
#include "journal/Continuity.h"
#include "journal/JournalError.h"
#include "journal/Sqlite.h"

#include <QDateTime>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

enum class FillState {
    Pending = 0,   // waits to be recorded
    Recorded = 1,  // in bicos, with its id
    Failed = 2,    // refused for good; kept with its reason until resent
    NoCashDay = 3, // the cash-day lookup found no row; kept until resent
};

// A fill as the journal keeps it: the record's bytes as read, when, and how far it got.
struct JournalFill {
    qint64 id = 0; // order of intake
    QDateTime readAt;
    FillBuffer record{};
    FillState state = FillState::Pending;
    qint64 bicosId = 0;
    // Every bicos id above this one was handed out after the fill was kept.
    qint64 bicosFloor = 0;
    QString failureKind;
    QString failureMessage;
};

// A fill kept: its id, and how its totaliser reading follows the previous fill of its nozzle.
struct Intake {
    qint64 id = 0;
    Continuity continuity;
};

// A fill as the continuity check judged it, for listings and the day's report.
struct CheckedFill {
    qint64 id = 0;
    QDateTime readAt;
    QString nozzle;
    double reading = 0;
    double volume = 0;
    FillState state = FillState::Pending;
    // None for a fill taken before the check existed, or without it.
    std::optional<Continuity> continuity;
};

// The fill journal: a SQLite file in WAL mode where every fill taken from the module is kept,
// durable, before anything else happens to it. A fill equal to one already kept (nozzle
// code, totaliser, amount, date and time as read) is not kept twice.
//
// Each fill taken carries its nozzle code and how its totaliser reading follows the nozzle's
// previous one, so a series survives restarts; pruning keeps the last fill of
// each nozzle, however old, so it never breaks one. Fills are taken by one journal object at a
// time (the program's instance lock sees to it), which remembers where each series ends.
//
// Taking a fill commits with a full sync. The state marks do not wait for the disk, and a
// "recorded" mark is written with the next fill taken, in the same commit, or by Flush (at most
// a few seconds later), so a fill costs one commit; a fill not recorded is marked at once. A mark
// lost in a crash or a power cut leaves the fill pending, and the recorder then finds it in bicos
// before recording it a second time.
class Journal {
public:
    // The journal's file name, in the working folder beside the error file.
    static constexpr const char *kFileName = "diario.sqlite";
    enum class Open { CreateIfMissing, ExistingOnly };

    // Throws EJournalError for a file that cannot be opened or created, is damaged, or is not
    // a fill journal.
    explicit Journal(const QString &path, Open open = Open::CreateIfMissing);
    // Its prepared statements point at its database handle.
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;
    // Writes the marks still held.
    ~Journal();

    const QString &Path() const { return db_.path(); }

    // Keeps a fill with the judgement of its totaliser reading against its nozzle's series;
    // durable when it returns. Nothing when an equal fill is kept.
    std::optional<Intake> Take(const FillBuffer &record, const QDateTime &readAt);
    // Keeps a fill without judging its reading and without moving its nozzle's series. Only
    // for measuring what the check costs.
    std::optional<qint64> TakeUnchecked(const FillBuffer &record, const QDateTime &readAt);
    // The station's own allowance for the check, in litres (0.01 unless set).
    void SetToleranceLitres(double litres) { toleranceLitres_ = litres; }
    double ToleranceLitres() const { return toleranceLitres_; }
    // Where a nozzle's series ends: nothing before its first fill and after an unusable reading.
    std::optional<SeriesEnd> SeriesOf(const QString &nozzle);

    // The oldest pending fill after `afterId`.
    std::optional<JournalFill> NextPending(qint64 afterId = 0);
    void MarkRecorded(qint64 id, qint64 bicosId);
    void MarkFailed(qint64 id, const QString &kind, const QString &message);
    void MarkNoCashDay(qint64 id, const QString &message);
    // Writes the marks still held; every reading below does so first.
    void Flush();

    qint64 PendingCount();
    std::vector<qint64> PendingIds();
    // Pending, failed and no-cash-day fills, oldest first.
    std::vector<JournalFill> Unrecorded();
    // Failed and no-cash-day fills become pending again; how many.
    int ResendFailed();
    // Removes recorded fills read before `readBefore`, but for the last fill of each nozzle;
    // how many.
    int PruneRecorded(const QDateTime &readBefore);
    // True when another connection (a maintenance command) changed the journal since the
    // last call.
    bool ChangedElsewhere();

    // Fills read from `from` up to before `to` (either invalid: no limit), oldest first.
    std::vector<CheckedFill> CheckedFills(const QDateTime &from, const QDateTime &to);
    // Of those, the gaps and the fills that say more than their pump counted.
    std::vector<CheckedFill> Discrepancies(const QDateTime &from, const QDateTime &to);

private:
    void prepare();
    void migrate();
    // `fill` and `continuity` are left out for a fill taken unchecked.
    std::optional<qint64> insert(const FillBuffer &record, qint64 readAtMs,
                                 const TFillReading *fill, const Continuity *continuity);
    std::vector<CheckedFill> checked(const char *condition, const QDateTime &from,
                                     const QDateTime &to);
    sqlite::Statement &statement(std::unique_ptr<sqlite::Statement> &slot, const char *sql);
    void syncFully(bool full);
    void mark(qint64 id, FillState state, qint64 bicosId, const QString &kind,
              const QString &message);
    void writeMarks();
    static FillBuffer recordOf(const sqlite::Statement &s, int column);
    static JournalFill readFill(const sqlite::Statement &s);
    static CheckedFill readChecked(const sqlite::Statement &s);

    sqlite::Database db_;
    bool fullSync_ = true;
    qint64 lastDataVersion_ = -1;
    double toleranceLitres_ = 0.01;
    // The statements of every fill, prepared once: a fill is taken every few seconds for years.
    std::unique_ptr<sqlite::Statement> insert_;
    std::unique_ptr<sqlite::Statement> lastOfNozzle_;
    std::unique_ptr<sqlite::Statement> nextPending_;
    std::unique_ptr<sqlite::Statement> mark_;
    std::unique_ptr<sqlite::Statement> syncFull_;
    std::unique_ptr<sqlite::Statement> syncNormal_;
    std::unique_ptr<sqlite::Statement> dataVersion_;
    // The highest bicos id recorded so far.
    qint64 lastBicosId_ = 0;
    struct Mark {
        qint64 id;
        FillState state;
        qint64 bicosId;
        QString kind;
        QString message;
    };
    std::vector<Mark> marks_; // not written yet
    // Fills are handed out and marked in order: none at or below this id is pending.
    qint64 doneUpTo_ = 0;
    qint64 lastHandedOut_ = 0;
    // Where each nozzle's series ends, as far as looked up or taken since the journal opened.
    std::map<QString, std::optional<SeriesEnd>> seriesEnds_;
};

// What identifies a fill: the bytes of its nozzle code, totaliser, amount, date and time.
QByteArray FillKey(const FillBuffer &record);

// The text of a fill's state, for listings.
QString FillStateName(FillState state);

} // namespace tw
