#pragma once

#include "store/Failure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <mutex>

typedef struct st_mysql MYSQL;

namespace tw {

struct ConnectionSettings {
    QString host = QStringLiteral("localhost");
    int port = 3306;
    QString database;
    QString user;
    QString password;
};

// The one connection to the back-office database. Autocommit, utf8mb4, no automatic
// reconnection: a lost connection is re-established only by Reconnect().
class Connection {
public:
    Connection() = default;
    explicit Connection(ConnectionSettings settings)
        : settings_(std::move(settings)) {}
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();

    void SetSettings(const ConnectionSettings &settings) { settings_ = settings; }
    const ConnectionSettings &Settings() const { return settings_; }

    // Opens with the stored settings; throws EZSQLException and stays closed on failure.
    void Connect();
    bool Connected() const { return handle_ != nullptr; }
    // Ends the connection; nothing happens when it is not open.
    void Disconnect();
    // Cheap liveness check (a ping); false when closed or when the server is gone.
    bool Ping();
    // Ends the connection (if any) and opens it again with the same settings; throws.
    void Reconnect();
    // From any thread: makes the statement in flight on this connection, and every later
    // one, fail at once as a lost connection. For ending the program while the server hangs.
    void Cancel();

    // Sends one statement and discards any result; throws EZSQLException.
    void Execute(QByteArrayView statement);
    // Rows touched by the last statement.
    quint64 AffectedRows() const;
    // Writes at `to` the bytes escaped for use inside a quoted literal under the connection's
    // character set; `to` has room for 2 × size + 1 bytes. Returns how many were written.
    qsizetype EscapeInto(char *to, QByteArrayView text) const;
    // Server-side id of this connection's session (for tests and diagnostics).
    unsigned long ThreadId() const;

    // The open handle; throws EZSQLException when not connected.
    MYSQL *Handle() const;

    // Builds the failure for the handle's last error ("SQL Error: ..."), captured at once.
    static EZSQLException ErrorOf(MYSQL *handle);

private:
    struct Closer {
        void operator()(MYSQL *m) const noexcept;
    };
    void replaceHandle(std::unique_ptr<MYSQL, Closer> handle);

    ConnectionSettings settings_;
    // Guards the handle's replacement against Cancel from another thread; statements run
    // without it.
    std::mutex handleMutex_;
    std::unique_ptr<MYSQL, Closer> handle_;
};

// True for the client error numbers that mean the session with the server is gone.
bool IsConnectionLostError(unsigned errorNumber);

} // namespace tw
