/*
 * Keeps the fills read from the module in an SQLite table, one row each, with a key that makes a
 * second equal fill a no-op. Take judges a fill's reading against its nozzle's series end and
 * inserts it under full sync; then it updates seriesEnds_. NextPending hands out pending rows in
 * id order. Marks of recorded fills stay in memory and go to disk with the next kept fill or at
 * Flush, while failed and no-cash-day marks are flushed at once. doneUpTo_ lets NextPending skip
 * rows marked only in memory, and ResendFailed and ChangedElsewhere reset it.
 */
#include "journal/Journal.h"

#include "automation/FillLayout.h"

#include <algorithm>

namespace tw {

namespace {

constexpr const char *kColumns =
    "id, read_at, record, state, bicos_id, failure_kind, failure_message, bicos_floor";

// A text field is a length byte followed by its characters. The length is capped at the capacity,
// so a bad length byte cannot read past the field, and it goes into the key so that "1","23" and
// "12","3" differ.
void appendField(QByteArray &key, const FillBuffer &r, layout::TextField f) {
    const std::size_t length = std::min<std::size_t>(r[f.offset], f.capacity);
    key.append(static_cast<char>(length));
    key.append(reinterpret_cast<const char *>(r.data() + f.offset + 1), qsizetype(length));
}

// The eight bytes at the offset, taken as stored.
void appendBytes(QByteArray &key, const FillBuffer &r, std::size_t offset) {
    key.append(reinterpret_cast<const char *>(r.data() + offset), 8);
}

} // namespace

// Records equal in nozzle code, totaliser bytes, total bytes, date and hour give the same key, and
// insert ignores the later one.
QByteArray FillKey(const FillBuffer &record) {
    QByteArray key;
    appendField(key, record, layout::kCodigoBico);
    appendBytes(key, record, layout::kEncerrante);
    appendBytes(key, record, layout::kValorTotal);
    appendField(key, record, layout::kData);
    appendField(key, record, layout::kHora);
    return key;
}

QString FillStateName(FillState state) {
    switch (state) {
    case FillState::Pending:
        return QStringLiteral("pending");
    case FillState::Recorded:
        return QStringLiteral("recorded");
    case FillState::Failed:
        return QStringLiteral("failed");
    case FillState::NoCashDay:
        return QStringLiteral("no cash day");
    }
    return QStringLiteral("unknown");
}

Journal::Journal(const QString &path, Open open)
    : db_(path, open == Open::CreateIfMissing ? sqlite::Database::Mode::OpenOrCreate
                                              : sqlite::Database::Mode::OpenExisting) {
    prepare();
}

Journal::~Journal() {
    try {
        // A destructor must not throw, so a failure to write the held marks is only logged.
        Flush();
    } catch (const std::exception &failure) {
        // the fills stay pending and are found in bicos at the next start
        qWarning("tankwarden: %s", failure.what());
    }
}

void Journal::syncFully(bool full) {
    if (full != fullSync_) {
        (full ? statement(syncFull_, "PRAGMA synchronous = FULL")
              : statement(syncNormal_, "PRAGMA synchronous = NORMAL"))
            .Run();
        fullSync_ = full;
    }
}

// Each slot is prepared once and reset before each use, so it can be stepped again.
sqlite::Statement &Journal::statement(std::unique_ptr<sqlite::Statement> &slot, const char *sql) {
    if (!slot) {
        slot = std::make_unique<sqlite::Statement>(db_, sql);
    }
    slot->Reset();
    return *slot;
}

std::optional<qint64> Journal::insert(const FillBuffer &record, qint64 readAtMs,
                                      const TFillReading *fill, const Continuity *continuity) {
    sqlite::Statement &insert =
        statement(insert_, "INSERT INTO fills (read_at, record, fill_key, state, nozzle, "
                           "continuity, previous_reading, previous_fill, previous_read_at, "
                           "bicos_floor) "
                           "VALUES (?1, ?2, ?3, 0, ?4, ?5, ?6, ?7, ?8, ?9) "
                           "ON CONFLICT (fill_key) DO NOTHING RETURNING id");
    insert.Bind(1, readAtMs)
        .Bind(2,
              QByteArray(reinterpret_cast<const char *>(record.data()), qsizetype(record.size())))
        .Bind(3, FillKey(record))
        .Bind(9, lastBicosId_);
    if (fill && continuity) {
        insert.Bind(4, fill->codigo_bico).Bind(5, qint64(continuity->kind));
        if (const auto &previous = continuity->previous) {
            insert.BindReal(6, previous->reading)
                .Bind(7, previous->fillId)
                .Bind(8, previous->readAt.toMSecsSinceEpoch());
        }
    }
    // With an equal key already kept, DO NOTHING returns no row.
    if (!insert.Step()) {
        return std::nullopt;
    }
    const qint64 id = insert.Int(0);
    // The returned row is read first, then the statement is run to its end.
    insert.Run();
    return id;
}

std::optional<Intake> Journal::Take(const FillBuffer &record, const QDateTime &readAt) {
    syncFully(true);
    const TFillReading fill = DecodeFillReading(record);
    const Continuity continuity = CheckContinuity(SeriesOf(fill.codigo_bico), fill.encerrante,
                                                  fill.quantidade, toleranceLitres_);
    const qint64 readAtMs = readAt.toMSecsSinceEpoch();
    std::optional<qint64> id;
    // With no marks held, the insert commits on its own.
    if (marks_.empty()) {
        id = insert(record, readAtMs, &fill, &continuity);
    } else {
        // the marks held go to disk with this fill, in its one synced commit
        sqlite::Transaction both(db_);
        writeMarks();
        id = insert(record, readAtMs, &fill, &continuity);
        both.Commit();
        // Cleared only after the commit: if the transaction throws, the marks stay held for the
        // next write.
        marks_.clear();
    }
    if (!id) {
        return std::nullopt; // an equal fill was judged when it was kept
    }
    // This fill ends its nozzle's series now; an unusable reading leaves none to follow.
    seriesEnds_[fill.codigo_bico] =
        UsableAmount(fill.encerrante)
            ? std::optional(SeriesEnd{fill.encerrante, *id,
                                      QDateTime::fromMSecsSinceEpoch(readAtMs, Qt::UTC)})
            : std::nullopt;
    return Intake{*id, continuity};
}

// No judgement is made and seriesEnds_ is left as it was, so the next fill of this nozzle is
// judged against the earlier end.
std::optional<qint64> Journal::TakeUnchecked(const FillBuffer &record, const QDateTime &readAt) {
    syncFully(true);
    return insert(record, readAt.toMSecsSinceEpoch(), nullptr, nullptr);
}

// A shorter blob leaves the rest of the buffer zero; a longer one is cut to its size.
FillBuffer Journal::recordOf(const sqlite::Statement &s, int column) {
    FillBuffer record{};
    const QByteArray bytes = s.Blob(column);
    std::copy_n(bytes.constData(), std::min<qsizetype>(bytes.size(), qsizetype(record.size())),
                reinterpret_cast<char *>(record.data()));
    return record;
}

// The column order follows kColumns.
JournalFill Journal::readFill(const sqlite::Statement &s) {
    JournalFill fill;
    fill.id = s.Int(0);
    fill.readAt = QDateTime::fromMSecsSinceEpoch(s.Int(1));
    fill.record = recordOf(s, 2);
    fill.state = static_cast<FillState>(s.Int(3));
    fill.bicosId = s.Int(4);
    fill.failureKind = s.Text(5);
    fill.failureMessage = s.Text(6);
    fill.bicosFloor = s.Int(7);
    return fill;
}

std::optional<JournalFill> Journal::NextPending(qint64 afterId) {
    static const QByteArray sql = QByteArray("SELECT ") + kColumns +
                                  " FROM fills WHERE state = 0 AND id > ?1 ORDER BY id LIMIT 1";
    sqlite::Statement &next = statement(nextPending_, sql.constData());
    // Only the newest rows are read: what lies below has been marked, if only in memory.
    next.Bind(1, std::max(afterId, doneUpTo_));
    std::optional<JournalFill> fill;
    if (next.Step()) {
        fill = readFill(next);
        lastHandedOut_ = fill->id;
    }
    next.Reset(); // a statement left on a row would hold its read open
    return fill;
}

void Journal::mark(qint64 id, FillState state, qint64 bicosId, const QString &kind,
                   const QString &message) {
    marks_.push_back(Mark{id, state, bicosId, kind, message});
    // Marking the row last handed out, even if only in memory, lets NextPending skip it: handed
    // out 15 and marked gives a next search above 15. Marks for other rows leave doneUpTo_ alone.
    if (id == lastHandedOut_) {
        doneUpTo_ = id;
    }
}

void Journal::Flush() {
    if (marks_.empty()) {
        return;
    }
    // Marks need no full sync: a lost mark leaves its fill pending.
    syncFully(false);
    sqlite::Transaction all(db_);
    writeMarks();
    all.Commit();
    marks_.clear();
}

void Journal::writeMarks() {
    for (const Mark &m : marks_) {
        sqlite::Statement &update = statement(mark_, "UPDATE fills SET state = ?2, bicos_id = ?3, "
                                                     "failure_kind = ?4, failure_message = ?5 "
                                                     "WHERE id = ?1");
        update.Bind(1, m.id).Bind(2, qint64(m.state));
        // bicos_id is kept only for recorded fills, and the failure columns are null when both
        // texts are empty.
        if (m.state == FillState::Recorded) {
            update.Bind(3, m.bicosId);
        } else {
            update.BindNull(3);
        }
        if (m.kind.isEmpty() && m.message.isEmpty()) {
            update.BindNull(4).BindNull(5);
        } else {
            update.Bind(4, m.kind).Bind(5, m.message);
        }
        update.Run();
    }
}

void Journal::MarkRecorded(qint64 id, qint64 bicosId) {
    mark(id, FillState::Recorded, bicosId, {}, {});
    // The highest bicos id is kept, whatever order the marks come in.
    lastBicosId_ = std::max(lastBicosId_, bicosId);
}

// A fill not recorded is written at once, so that a resend from outside always finds it.
void Journal::MarkFailed(qint64 id, const QString &kind, const QString &message) {
    mark(id, FillState::Failed, 0, kind, message);
    Flush();
}

void Journal::MarkNoCashDay(qint64 id, const QString &message) {
    mark(id, FillState::NoCashDay, 0, {}, message);
    Flush();
}

qint64 Journal::PendingCount() {
    // Flushing first makes the count include the marks held in memory.
    Flush();
    sqlite::Statement count(db_, "SELECT count(*) FROM fills WHERE state = 0");
    count.Step();
    return count.Int(0);
}

std::vector<qint64> Journal::PendingIds() {
    Flush();
    sqlite::Statement all(db_, "SELECT id FROM fills WHERE state = 0 ORDER BY id");
    std::vector<qint64> ids;
    while (all.Step()) {
        ids.push_back(all.Int(0));
    }
    return ids;
}

// Every row not in state 1: pending ones as well as failed ones.
std::vector<JournalFill> Journal::Unrecorded() {
    Flush();
    sqlite::Statement all(
        db_, (QByteArray("SELECT ") + kColumns + " FROM fills WHERE state <> 1 ORDER BY id")
                 .constData());
    std::vector<JournalFill> fills;
    while (all.Step()) {
        fills.push_back(readFill(all));
    }
    return fills;
}

int Journal::ResendFailed() {
    Flush();
    // The resent rows may lie below doneUpTo_, which would otherwise hide them from NextPending.
    doneUpTo_ = 0; // the fills sent again lie below
    syncFully(true);
    sqlite::Statement resend(db_, "UPDATE fills SET state = 0, failure_kind = NULL, "
                                  "failure_message = NULL WHERE state IN (2, 3)");
    resend.Run();
    // The number of rows put back to pending.
    return db_.Changes();
}

int Journal::PruneRecorded(const QDateTime &readBefore) {
    Flush();
    syncFully(false);
    // The last fill of a nozzle stays: the next one is judged against it.
    sqlite::Statement prune(db_, "DELETE FROM fills WHERE state = 1 AND read_at < ?1 AND id NOT IN "
                                 "(SELECT max(id) FROM fills WHERE nozzle IS NOT NULL "
                                 "GROUP BY nozzle)");
    prune.Bind(1, readBefore.toMSecsSinceEpoch());
    prune.Run();
    return db_.Changes();
}

bool Journal::ChangedElsewhere() {
    sqlite::Statement &version = statement(dataVersion_, "PRAGMA data_version");
    version.Step();
    const qint64 now = version.Int(0);
    version.Reset();
    // While the stored version is negative, the call only records the version.
    const bool changed = lastDataVersion_ >= 0 && now != lastDataVersion_;
    lastDataVersion_ = now;
    if (changed) {
        doneUpTo_ = 0; // fills resent from outside lie below
    }
    return changed;
}

} // namespace tw
