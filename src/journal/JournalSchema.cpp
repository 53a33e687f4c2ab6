// The journal file's layout: telling a journal from other files, and bringing an older
// journal up to date when it is opened.
#include "journal/Journal.h"

namespace tw {

namespace {

// "TWJ1": marks the file as a fill journal, so a file of another program is never used.
constexpr qint64 kApplicationId = 0x54574A31;

// Each step brings a journal from the format before it to the next; a journal is created by
// running them all. Format 1 held the fills; format 2 judges each fill's totaliser reading;
// format 3 keeps where in bicos a fill can be; format 4 drops an index no reading needs.
constexpr const char *kSteps[] = {
    R"(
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
)",
    R"(
ALTER TABLE fills ADD COLUMN nozzle TEXT;              -- the nozzle code as read; NULL: not judged
ALTER TABLE fills ADD COLUMN continuity INTEGER;       -- ContinuityKind
ALTER TABLE fills ADD COLUMN previous_reading REAL;    -- the reading it was judged against
ALTER TABLE fills ADD COLUMN previous_fill INTEGER;    -- the fill that gave that reading
ALTER TABLE fills ADD COLUMN previous_read_at INTEGER; -- and when that fill was read
CREATE INDEX fills_discrepancies ON fills (continuity) WHERE continuity IN (2, 3);
)",
    R"(
-- the highest bicos id recorded when the fill was kept: an insert of it can only have a
-- higher one, so looking for it in bicos needs only the rows since
ALTER TABLE fills ADD COLUMN bicos_floor INTEGER;
)",
    R"(
-- the next pending fill is found from the last one handed out, by id: an index of the fills
-- not recorded would cost every fill two more pages to write
DROP INDEX IF EXISTS fills_unrecorded;
)",
};
constexpr qint64 kSchemaVersion = qint64(std::size(kSteps));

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
    const qint64 version = empty ? 0 : pragmaNumber(db_, "PRAGMA user_version");
    if (!(applicationId == 0 && empty) && applicationId != kApplicationId) {
        throw EJournalError(
            QStringLiteral("%1 não é um diário de abastecimentos: o arquivo pertence a outro "
                           "programa. Mova-o para outra pasta.")
                .arg(db_.path()));
    }
    if (version > kSchemaVersion) {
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
    if (version < kSchemaVersion) {
        migrate();
    }
    lastBicosId_ = pragmaNumber(db_, "SELECT coalesce(max(bicos_id), 0) FROM fills");
}

void Journal::migrate() {
    sqlite::Transaction update(db_);
    // Read again under the write lock: another process may have brought it up to date meanwhile.
    const bool empty = pragmaNumber(db_, "SELECT count(*) FROM sqlite_schema") == 0;
    const qint64 version = empty ? 0 : pragmaNumber(db_, "PRAGMA user_version");
    for (qint64 step = version; step < kSchemaVersion; ++step) {
        db_.Exec(kSteps[step]);
    }
    db_.Exec(QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2")
                 .arg(kApplicationId)
                 .arg(kSchemaVersion)
                 .toUtf8()
                 .constData());
    update.Commit();
}

} // namespace tw
