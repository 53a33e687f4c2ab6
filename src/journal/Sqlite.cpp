/*
 * Thin wrappers over the SQLite C interface: Database owns one connection, Statement prepares,
 * binds, steps and reads columns on it, and Transaction holds a write transaction around a block.
 * Every failing call ends in Database::Fail, which throws EJournalError with SQLite's own message
 * and the file's path, so callers never check result codes. A Statement and a Transaction keep a
 * reference to their Database and must not outlive it.
 */
#include "journal/Sqlite.h"

#include "journal/JournalError.h"

#include <sqlite3.h>

namespace tw::sqlite {

namespace {

// A second writer (a maintenance command beside the running program) waits this long.
constexpr int kBusyTimeoutMs = 5000;

} // namespace

void Database::Closer::operator()(sqlite3 *db) const noexcept {
    sqlite3_close_v2(db);
}

Database::Database(const QString &path, Mode mode)
    : path_(path) {
    sqlite3 *raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
                      (mode == Mode::OpenOrCreate ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    // Taken before checking rc so that any handle sqlite3_open_v2 returns on failure is still
    // closed, and so that Fail can read its error message.
    handle_.reset(raw); // closed even when opening failed
    if (rc != SQLITE_OK) {
        // Only a missing file opened with OpenExisting gets its own message; every other failure
        // carries SQLite's text.
        if (mode == Mode::OpenExisting && rc == SQLITE_CANTOPEN) {
            throw EJournalError(
                QStringLiteral("O diário de abastecimentos %1 não existe.").arg(path));
        }
        Fail(QStringLiteral("abrir"));
    }
    if (sqlite3_db_readonly(raw, "main") == 1) {
        // SQLite falls back to reading a file it may not write; a journal must take writes.
        throw EJournalError(
            QStringLiteral("O diário de abastecimentos %1 não pode ser gravado (somente leitura).")
                .arg(path));
    }
    // Extended codes leave SQLITE_ROW and SQLITE_DONE as they are, so the checks in Step still
    // hold.
    sqlite3_extended_result_codes(raw, 1);
    // A lock held by another connection makes calls retry for up to five seconds; past that the
    // busy error reaches Fail and is thrown.
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
}

void Database::Fail(const QString &what) const {
    // A null handle means opening got no connection at all, so there is no handle to ask for a
    // message.
    const char *message = handle_ ? sqlite3_errmsg(handle_.get()) : "out of memory";
    throw EJournalError(QStringLiteral("Diário de abastecimentos %1: falha ao %2: %3")
                            .arg(path_, what, QString::fromUtf8(message)));
}

int Database::Changes() const {
    return sqlite3_changes(handle_.get());
}

void Database::Exec(const char *sql) {
    // sqlite3_exec runs every statement in a semicolon-separated text, which the multi-statement
    // schema steps in migrate rely on.
    if (sqlite3_exec(handle_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        Fail(QStringLiteral("gravar"));
    }
}

void Statement::Finalizer::operator()(sqlite3_stmt *s) const noexcept {
    sqlite3_finalize(s);
}

Statement::Statement(Database &db, const char *sql)
    : db_(db) {
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
        db.Fail(QStringLiteral("ler"));
    }
    handle_.reset(raw);
}

Statement &Statement::Bind(int index, qint64 value) {
    if (sqlite3_bind_int64(handle_.get(), index, value) != SQLITE_OK) {
        db_.Fail(QStringLiteral("gravar"));
    }
    return *this;
}

Statement &Statement::Bind(int index, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because utf8 is freed when Bind
    // returns.
    if (sqlite3_bind_text(handle_.get(), index, utf8.constData(), int(utf8.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        db_.Fail(QStringLiteral("gravar"));
    }
    return *this;
}

Statement &Statement::Bind(int index, const QByteArray &blob) {
    if (sqlite3_bind_blob(handle_.get(), index, blob.constData(), int(blob.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        db_.Fail(QStringLiteral("gravar"));
    }
    return *this;
}

Statement &Statement::BindReal(int index, double value) {
    if (sqlite3_bind_double(handle_.get(), index, value) != SQLITE_OK) {
        db_.Fail(QStringLiteral("gravar"));
    }
    return *this;
}

Statement &Statement::BindNull(int index) {
    if (sqlite3_bind_null(handle_.get(), index) != SQLITE_OK) {
        db_.Fail(QStringLiteral("gravar"));
    }
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(handle_.get());
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Any code other than a row or the end throws; the verb names reading for a read-only
    // statement and writing otherwise. Fail never returns.
    db_.Fail(sqlite3_stmt_readonly(handle_.get()) ? QStringLiteral("ler")
                                                  : QStringLiteral("gravar"));
}

void Statement::Run() {
    while (Step()) {
    }
}

// Clearing the bindings as well means a kept statement such as lastOfNozzle_ starts its next use
// with every parameter NULL.
void Statement::Reset() {
    sqlite3_reset(handle_.get());
    sqlite3_clear_bindings(handle_.get());
}

qint64 Statement::Int(int column) const {
    return sqlite3_column_int64(handle_.get(), column);
}

double Statement::Real(int column) const {
    return sqlite3_column_double(handle_.get(), column);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(handle_.get(), column) == SQLITE_NULL;
}

QString Statement::Text(int column) const {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(handle_.get(), column));
    // A NULL column gives a null pointer and so an empty string; the byte count is read after the
    // text so it matches the UTF-8 form.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(handle_.get(), column)) : QString();
}

QByteArray Statement::Blob(int column) const {
    const void *data = sqlite3_column_blob(handle_.get(), column);
    return data ? QByteArray(static_cast<const char *>(data),
                             sqlite3_column_bytes(handle_.get(), column))
                : QByteArray();
}

Transaction::Transaction(Database &db)
    : db_(db) {
    // IMMEDIATE takes the write lock at once, so what is read inside, as migrate does, cannot
    // change under it.
    db_.Exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (open_) {
        // The result is ignored: this runs during unwinding and must not throw.
        sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::Commit() {
    // open_ is cleared only after COMMIT succeeds; if it throws, the destructor still rolls back.
    db_.Exec("COMMIT");
    open_ = false;
}

} // namespace tw::sqlite
