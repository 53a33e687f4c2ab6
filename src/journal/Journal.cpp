#include "journal/Journal.h"

#include "automation/FillLayout.h"

#include <algorithm>

namespace tw {

namespace {

// "TWJ1": marks the file as a fill journal, so a file of another program is never used.
constexpr qint64 kApplicationId = 0x54574A31;
constexpr qint64 kSchemaVersion = 1;

constexpr const char *kSchema = R"(
CREATE TABLE fills (
    id              INTEGER PRIMARY KEY,
    read_at         INTEGER NOT NULL,  -- ms since the epoch
    record          BLOB    NOT NULL,  -- the 144 bytes as read
    fill_key        BLOB    NOT NULL UNIQUE,
    state           INTEGER NOT NULL,
    bicos_id        INTEGER,
    failure_kind    TEXT,
    failure_message TEXT
);
CREATE INDEX fills_unrecorded ON fills (state) WHERE state <> 1;
)";

constexpr const char *kColumns =
    "id, read_at, record, state, bicos_id, failure_kind, failure_message";

void appendField(QByteArray &key, const FillBuffer &r, layout::TextField f) {
    const std::size_t length = std::min<std::size_t>(r[f.offset], f.capacity);
    key.append(static_cast<char>(length));
    key.append(reinterpret_cast<const char *>(r.data() + f.offset + 1), qsizetype(length));
}

void appendBytes(QByteArray &key, const FillBuffer &r, std::size_t offset) {
    key.append(reinterpret_cast<const char *>(r.data() + offset), 8);
}

} // namespace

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

namespace {

qint64 pragmaNumber(sqlite::Database &db, const char *sql) {
    sqlite::Statement s(db, sql);
    s.Step();
    return s.Int(0);
}

QString pragmaText(sqlite::Database &db, const char *sql) {
    sqlite::Statement s(db, sql);
    return s.Step() ? s.Text(0) : QString();
}

} // namespace

void Journal::prepare() {
    // The first statement is where a file that is no database shows.
    const qint64 applicationId = pragmaNumber(db_, "PRAGMA application_id");
    const bool empty = pragmaNumber(db_, "SELECT count(*) FROM sqlite_schema") == 0;
    if (applicationId == 0 && empty) {
        sqlite::Transaction create(db_);
        db_.Exec(kSchema);
        db_.Exec(QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2")
                     .arg(kApplicationId)
                     .arg(kSchemaVersion)
                     .toUtf8()
                     .constData());
        create.Commit();
    } else if (applicationId != kApplicationId) {
        throw EJournalError(
            QStringLiteral("%1 não é um diário de abastecimentos: o arquivo pertence a outro "
                           "programa. Mova-o para outra pasta.")
                .arg(db_.path()));
    } else if (const qint64 version = pragmaNumber(db_, "PRAGMA user_version");
               version > kSchemaVersion) {
        throw EJournalError(QStringLiteral("O diário de abastecimentos %1 é de uma versão mais "
                                           "nova do programa (formato %2).")
                                .arg(db_.path())
                                .arg(version));
    }
    if (const QString check = pragmaText(db_, "PRAGMA quick_check"); check != QLatin1String("ok")) {
        throw EJournalError(
            QStringLiteral("O diário de abastecimentos %1 está danificado (%2). Mova-o para "
                           "outra pasta e restaure uma cópia.")
                .arg(db_.path(), check));
    }
    if (pragmaText(db_, "PRAGMA journal_mode = WAL")
            .compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        throw EJournalError(
            QStringLiteral("O diário de abastecimentos %1 não aceita o modo WAL.").arg(db_.path()));
    }
    db_.Exec("PRAGMA synchronous = FULL");
    fullSync_ = true;
}

void Journal::syncFully(bool full) {
    if (full != fullSync_) {
        db_.Exec(full ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
        fullSync_ = full;
    }
}

std::optional<qint64> Journal::Take(const FillBuffer &record, const QDateTime &readAt) {
    syncFully(true);
    sqlite::Statement insert(db_, "INSERT INTO fills (read_at, record, fill_key, state) "
                                  "VALUES (?1, ?2, ?3, 0) ON CONFLICT (fill_key) DO NOTHING "
                                  "RETURNING id");
    insert.Bind(1, readAt.toMSecsSinceEpoch())
        .Bind(2,
              QByteArray(reinterpret_cast<const char *>(record.data()), qsizetype(record.size())))
        .Bind(3, FillKey(record));
    if (!insert.Step()) {
        return std::nullopt;
    }
    const qint64 id = insert.Int(0);
    insert.Run();
    return id;
}

JournalFill Journal::readFill(const sqlite::Statement &s) {
    JournalFill fill;
    fill.id = s.Int(0);
    fill.readAt = QDateTime::fromMSecsSinceEpoch(s.Int(1));
    const QByteArray bytes = s.Blob(2);
    std::copy_n(bytes.constData(), std::min<qsizetype>(bytes.size(), qsizetype(fill.record.size())),
                reinterpret_cast<char *>(fill.record.data()));
    fill.state = static_cast<FillState>(s.Int(3));
    fill.bicosId = s.Int(4);
    fill.failureKind = s.Text(5);
    fill.failureMessage = s.Text(6);
    return fill;
}

std::optional<JournalFill> Journal::NextPending(qint64 afterId) {
    sqlite::Statement next(db_, (QByteArray("SELECT ") + kColumns +
                                 " FROM fills WHERE state = 0 AND id > ?1 ORDER BY id LIMIT 1")
                                    .constData());
    next.Bind(1, afterId);
    if (!next.Step()) {
        return std::nullopt;
    }
    return readFill(next);
}

void Journal::mark(qint64 id, FillState state, qint64 bicosId, const QString &kind,
                   const QString &message) {
    syncFully(false);
    sqlite::Statement update(db_, "UPDATE fills SET state = ?2, bicos_id = ?3, "
                                  "failure_kind = ?4, failure_message = ?5 WHERE id = ?1");
    update.Bind(1, id).Bind(2, qint64(state));
    if (state == FillState::Recorded) {
        update.Bind(3, bicosId);
    } else {
        update.BindNull(3);
    }
    if (kind.isEmpty() && message.isEmpty()) {
        update.BindNull(4).BindNull(5);
    } else {
        update.Bind(4, kind).Bind(5, message);
    }
    update.Run();
}

void Journal::MarkRecorded(qint64 id, qint64 bicosId) {
    mark(id, FillState::Recorded, bicosId, {}, {});
}

void Journal::MarkFailed(qint64 id, const QString &kind, const QString &message) {
    mark(id, FillState::Failed, 0, kind, message);
}

void Journal::MarkNoCashDay(qint64 id, const QString &message) {
    mark(id, FillState::NoCashDay, 0, {}, message);
}

qint64 Journal::PendingCount() {
    sqlite::Statement count(db_, "SELECT count(*) FROM fills WHERE state = 0");
    count.Step();
    return count.Int(0);
}

std::vector<qint64> Journal::PendingIds() {
    sqlite::Statement all(db_, "SELECT id FROM fills WHERE state = 0 ORDER BY id");
    std::vector<qint64> ids;
    while (all.Step()) {
        ids.push_back(all.Int(0));
    }
    return ids;
}

std::vector<JournalFill> Journal::Unrecorded() {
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
    syncFully(true);
    sqlite::Statement resend(db_, "UPDATE fills SET state = 0, failure_kind = NULL, "
                                  "failure_message = NULL WHERE state IN (2, 3)");
    resend.Run();
    return db_.Changes();
}

int Journal::PruneRecorded(const QDateTime &readBefore) {
    syncFully(false);
    sqlite::Statement prune(db_, "DELETE FROM fills WHERE state = 1 AND read_at < ?1");
    prune.Bind(1, readBefore.toMSecsSinceEpoch());
    prune.Run();
    return db_.Changes();
}

bool Journal::ChangedElsewhere() {
    sqlite::Statement version(db_, "PRAGMA data_version");
    version.Step();
    const qint64 now = version.Int(0);
    const bool changed = dataVersion_ >= 0 && now != dataVersion_;
    dataVersion_ = now;
    return changed;
}

} // namespace tw
