#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace tw::sqlite {

// One SQLite database handle, closed on destruction. Every failure throws EJournalError with
// SQLite's own message and the file's name.
class Database {
public:
    enum class Mode { OpenOrCreate, OpenExisting };
    Database(const QString &path, Mode mode);

    // Runs statements that return no rows.
    void Exec(const char *sql);
    sqlite3 *get() const { return handle_.get(); }
    // Rows changed by the last statement.
    int Changes() const;
    const QString &path() const { return path_; }
    // The failure for the handle's last error, for `what` ("writing", "reading"...).
    [[noreturn]] void Fail(const QString &what) const;

private:
    struct Closer {
        void operator()(sqlite3 *db) const noexcept;
    };
    QString path_;
    std::unique_ptr<sqlite3, Closer> handle_;
};

// A prepared statement, finalised on destruction. Reset before each use.
class Statement {
public:
    Statement(Database &db, const char *sql);

    Statement &Bind(int index, qint64 value);
    Statement &Bind(int index, const QString &text);
    Statement &Bind(int index, const QByteArray &blob);
    Statement &BindReal(int index, double value);
    Statement &BindNull(int index);
    // Steps once: true while a row is available.
    bool Step();
    // Steps to the end of a statement that returns no rows.
    void Run();
    void Reset();

    qint64 Int(int column) const;
    double Real(int column) const;
    bool IsNull(int column) const;
    QString Text(int column) const;
    QByteArray Blob(int column) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt *s) const noexcept;
    };
    Database &db_;
    std::unique_ptr<sqlite3_stmt, Finalizer> handle_;
};

// A write transaction: BEGIN IMMEDIATE on construction, rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void Commit();

private:
    Database &db_;
    bool open_ = true;
};

} // namespace tw::sqlite
