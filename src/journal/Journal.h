#pragma once

#include "automation/FillReading.h"
#include "journal/JournalError.h"
#include "journal/Sqlite.h"

#include <QDateTime>
#include <QString>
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
    QString failureKind;
    QString failureMessage;
};

// The fill journal: a SQLite file in WAL mode where every fill taken from the module is kept,
// durable, before anything else happens to it. A fill equal to one already kept (nozzle
// code, totaliser, amount, date and time as read) is not kept twice.
//
// Taking a fill commits with a full sync. The state marks do not wait for the disk: after a
// power cut a mark may be lost and the fill read as pending again, and the recorder then finds
// it in bicos before recording it a second time.
class Journal {
public:
    // The journal's file name, in the working folder beside the error file.
    static constexpr const char *kFileName = "diario.sqlite";
    enum class Open { CreateIfMissing, ExistingOnly };

    // Throws EJournalError for a file that cannot be opened or created, is damaged, or is not
    // a fill journal.
    explicit Journal(const QString &path, Open open = Open::CreateIfMissing);

    const QString &Path() const { return db_.path(); }

    // Keeps a fill; durable when it returns. Its id, or nothing when an equal fill is kept.
    std::optional<qint64> Take(const FillBuffer &record, const QDateTime &readAt);

    // The oldest pending fill after `afterId`.
    std::optional<JournalFill> NextPending(qint64 afterId = 0);
    void MarkRecorded(qint64 id, qint64 bicosId);
    void MarkFailed(qint64 id, const QString &kind, const QString &message);
    void MarkNoCashDay(qint64 id, const QString &message);

    qint64 PendingCount();
    std::vector<qint64> PendingIds();
    // Pending, failed and no-cash-day fills, oldest first.
    std::vector<JournalFill> Unrecorded();
    // Failed and no-cash-day fills become pending again; how many.
    int ResendFailed();
    // Removes recorded fills read before `readBefore`; how many.
    int PruneRecorded(const QDateTime &readBefore);
    // True when another connection (a maintenance command) changed the journal since the
    // last call.
    bool ChangedElsewhere();

private:
    void prepare();
    void syncFully(bool full);
    void mark(qint64 id, FillState state, qint64 bicosId, const QString &kind,
              const QString &message);
    static JournalFill readFill(const sqlite::Statement &s);

    sqlite::Database db_;
    bool fullSync_ = true;
    qint64 dataVersion_ = -1;
};

// What identifies a fill: the bytes of its nozzle code, totaliser, amount, date and time.
QByteArray FillKey(const FillBuffer &record);

// The text of a fill's state, for listings.
QString FillStateName(FillState state);

} // namespace tw
