/*
 * Wraps one MariaDB client handle. Connect builds the handle under fixed options and hands it to
 * replaceHandle, the only place the handle changes; Disconnect and the destructor pass null there.
 * Statements reach the handle through Handle(), which throws a connection-lost failure when
 * closed. ErrorOf turns every client error into an EZSQLException whose lost flag comes from
 * IsConnectionLostError. The mutex covers only swapping the handle and Cancel, so Cancel from
 * another thread never meets a handle halfway through replacement.
 */
#include "store/Connection.h"

#include "store/Failure.h"

#include <errmsg.h>
#include <mysql.h>
#include <utility>

namespace tw {

namespace {

// A host that stops answering must not freeze the program for minutes: connecting, and
// waiting for any answer, give up after these.
constexpr unsigned kConnectTimeoutSeconds = 5;
constexpr unsigned kReadWriteTimeoutSeconds = 30;

// Drops characters at or below 0x20 from both ends, so "Lost connection\n" becomes "Lost
// connection"; a text made only of such characters yields the empty string.
QString trimmedErrorText(const char *text) {
    QString s = QString::fromUtf8(text);
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 0x20) {
        ++begin;
    }
    while (end > begin && s.at(end - 1).unicode() <= 0x20) {
        --end;
    }
    return s.mid(begin, end - begin);
}

} // namespace

bool IsConnectionLostError(unsigned errorNumber) {
    switch (errorNumber) {
    case CR_CONNECTION_ERROR:     // 2002
    case CR_CONN_HOST_ERROR:      // 2003
    case CR_SERVER_GONE_ERROR:    // 2006
    case CR_SERVER_LOST:          // 2013
    case CR_SERVER_LOST_EXTENDED: // 2055
    case 1053:                    // server shutdown in progress
    case 1927:                    // connection was killed
    case 4031:                    // disconnected by the server for inactivity
        return true;
    default:
        return false;
    }
}

void Connection::Closer::operator()(MYSQL *m) const noexcept {
    mysql_close(m);
}

EZSQLException Connection::ErrorOf(MYSQL *handle) {
    const unsigned number = mysql_errno(handle);
    return EZSQLException(QStringLiteral("SQL Error: ") + trimmedErrorText(mysql_error(handle)),
                          number, IsConnectionLostError(number));
}

void Connection::Connect() {
    if (handle_) {
        return;
    }
    // The owning pointer closes a half-opened handle if any later step throws, and ErrorOf reads
    // the error before unwinding closes it.
    std::unique_ptr<MYSQL, Closer> h(mysql_init(nullptr));
    if (!h) {
        throw EZSQLException(QStringLiteral("SQL Error: out of memory"));
    }
    mysql_options(h.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(h.get(), MYSQL_OPT_CONNECT_TIMEOUT, &kConnectTimeoutSeconds);
    mysql_options(h.get(), MYSQL_OPT_READ_TIMEOUT, &kReadWriteTimeoutSeconds);
    mysql_options(h.get(), MYSQL_OPT_WRITE_TIMEOUT, &kReadWriteTimeoutSeconds);
    const QByteArray host = settings_.host.toUtf8();
    const QByteArray user = settings_.user.toUtf8();
    const QByteArray password = settings_.password.toUtf8();
    const QByteArray database = settings_.database.toUtf8();
    // An empty database name is passed as null, so no default schema is selected.
    if (!mysql_real_connect(h.get(), host.constData(), user.constData(), password.constData(),
                            database.isEmpty() ? nullptr : database.constData(),
                            static_cast<unsigned>(settings_.port), nullptr, 0)) {
        throw ErrorOf(h.get());
    }
    replaceHandle(std::move(h));
}

Connection::~Connection() {
    Disconnect();
}

void Connection::replaceHandle(std::unique_ptr<MYSQL, Closer> handle) {
    // The old handle is moved out under the lock but closed only when `old` leaves scope, after
    // the lock is released. Cancel therefore never waits on a close and can no longer reach the
    // handle being closed.
    std::unique_ptr<MYSQL, Closer> old;
    {
        const std::lock_guard lock(handleMutex_);
        old = std::exchange(handle_, std::move(handle));
    }
}

void Connection::Disconnect() {
    replaceHandle(nullptr);
}

void Connection::Cancel() {
    const std::lock_guard lock(handleMutex_);
    if (handle_) {
        mariadb_cancel(handle_.get());
    }
}

bool Connection::Ping() {
    return handle_ && mysql_ping(handle_.get()) == 0;
}

void Connection::Reconnect() {
    Disconnect();
    Connect();
}

MYSQL *Connection::Handle() const {
    if (!handle_) {
        // Reported as a lost connection with number 0, so callers handle a closed connection the
        // same way as a dropped one.
        throw EZSQLException(QStringLiteral("SQL Error: not connected to the database"), 0, true);
    }
    return handle_.get();
}

void Connection::Execute(QByteArrayView statement) {
    MYSQL *h = Handle();
    if (mysql_real_query(h, statement.data(), static_cast<unsigned long>(statement.size()))) {
        throw ErrorOf(h);
    }
    // A statement may still answer with rows; they are not wanted here.
    if (MYSQL_RES *result = mysql_store_result(h)) {
        mysql_free_result(result);
    } else if (mysql_field_count(h) != 0) {
        throw ErrorOf(h);
    }
}

quint64 Connection::AffectedRows() const {
    return mysql_affected_rows(Handle());
}

qsizetype Connection::EscapeInto(char *to, QByteArrayView text) const {
    MYSQL *h = Handle();
    const unsigned long n =
        mysql_real_escape_string(h, to, text.data(), static_cast<unsigned long>(text.size()));
    if (n == static_cast<unsigned long>(-1)) {
        throw ErrorOf(h);
    }
    return static_cast<qsizetype>(n);
}

unsigned long Connection::ThreadId() const {
    return mysql_thread_id(Handle());
}

} // namespace tw
