/*
 * Test-database support. Server settings come from a key=value env file that the fixture script
 * writes. RawSession wraps one client connection and offers Exec for multi-statement scripts, and
 * Rows and Scalar for reading back. TestDb creates a uniquely named database through a separate
 * admin session, loads db/schema.sql into it and drops it in its destructor. ScratchServer runs
 * the fixture script in a fresh temporary directory, reads that directory's env file, and pauses
 * or resumes the server through the pid recorded there.
 */
#include "TestDb.h"

#include <csignal>
#include <sys/types.h>

#include <mysql.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace twtest {

// TW_SOURCE_DIR and TW_BINARY_DIR are compile-time definitions.
std::string SourceDir() {
    return TW_SOURCE_DIR;
}
std::string BinaryDir() {
    return TW_BINARY_DIR;
}

// The file is read in binary mode, so its bytes, CRLF included, come back unchanged. A file that
// cannot be opened throws.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ServerInfo ServerInfo::FromEnvFile(const std::string &path) {
    std::istringstream in(ReadFile(path));
    std::map<std::string, std::string> kv;
    // Each line splits at its first '=', so "TW_DB_PASSWORD=a=b" gives "a=b". Lines without '='
    // are skipped, and a repeated key keeps its last value.
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find('=');
        if (eq != std::string::npos) {
            kv[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    ServerInfo info;
    info.host = kv["TW_DB_HOST"];
    // A missing key reads as an empty string. atoi turns a missing or non-numeric port into 0, and
    // the check below treats 0 as a file without settings.
    info.port = std::atoi(kv["TW_DB_PORT"].c_str());
    info.user = kv["TW_DB_USER"];
    info.password = kv["TW_DB_PASSWORD"];
    info.socket = kv["TW_DB_SOCKET"];
    info.dir = kv["TW_DB_DIR"];
    if (info.port == 0) {
        throw std::runtime_error("no server settings in " + path);
    }
    return info;
}

ServerInfo ServerInfo::Shared() {
    return FromEnvFile(BinaryDir() + "/test-db/env");
}

RawSession::RawSession(const ServerInfo &server, const std::string &database) {
    handle_ = mysql_init(nullptr);
    mysql_options(handle_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // An empty database name passes nullptr, so the session has no default database; TestDb's
    // admin session uses this for CREATE DATABASE. CLIENT_MULTI_STATEMENTS lets Exec send a whole
    // script in one query.
    if (!mysql_real_connect(handle_, server.host.c_str(), server.user.c_str(),
                            server.password.c_str(), database.empty() ? nullptr : database.c_str(),
                            server.port, nullptr, CLIENT_MULTI_STATEMENTS)) {
        // The message is copied before mysql_close, because it is kept in the handle being closed.
        std::string error = mysql_error(handle_);
        mysql_close(handle_);
        throw std::runtime_error("test session: " + error);
    }
}

RawSession::~RawSession() {
    mysql_close(handle_);
}

void RawSession::Exec(const std::string &sql) {
    if (mysql_real_query(handle_, sql.data(), sql.size()) != 0) {
        throw std::runtime_error("test session: " + std::string(mysql_error(handle_)) +
                                 " in: " + sql.substr(0, 200));
    }
    // Every result set of a multi-statement query is stored and freed until mysql_next_result
    // stops returning 0. Without this drain, the connection's next query would fail as out of
    // sync.
    do {
        if (MYSQL_RES *r = mysql_store_result(handle_)) {
            mysql_free_result(r);
        }
    } while (mysql_next_result(handle_) == 0);
    // A failure in a later statement shows up only here: mysql_real_query reports only the first
    // statement.
    if (mysql_errno(handle_) != 0) {
        throw std::runtime_error("test session: " + std::string(mysql_error(handle_)));
    }
}

std::vector<Row> RawSession::Rows(const std::string &sql) {
    if (mysql_real_query(handle_, sql.data(), sql.size()) != 0) {
        throw std::runtime_error("test session: " + std::string(mysql_error(handle_)));
    }
    std::vector<Row> rows;
    MYSQL_RES *r = mysql_store_result(handle_);
    // A statement without a result set, such as an INSERT, gives an empty vector.
    if (!r) {
        return rows;
    }
    unsigned n = mysql_num_fields(r);
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
        // The lengths keep values that contain zero bytes whole. SQL NULL becomes nullopt, not an
        // empty string.
        unsigned long *len = mysql_fetch_lengths(r);
        Row out;
        for (unsigned i = 0; i < n; ++i) {
            if (row[i]) {
                out.emplace_back(std::string(row[i], len[i]));
            } else {
                out.emplace_back(std::nullopt);
            }
        }
        rows.push_back(std::move(out));
    }
    mysql_free_result(r);
    return rows;
}

std::string RawSession::Scalar(const std::string &sql) {
    auto rows = Rows(sql);
    if (rows.empty() || rows[0].empty()) {
        throw std::runtime_error("test session: no row for " + sql);
    }
    // A NULL value comes back as the text "NULL", so it reads the same as the string "NULL".
    return rows[0][0].value_or("NULL");
}

namespace {
// The process id plus a per-process counter keeps names apart across parallel test processes and
// across several TestDb in one process, e.g. "tw_4242_0" and then "tw_4242_1".
std::string freshName() {
    static std::atomic<int> counter{0};
    return "tw_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}
} // namespace

TestDb::TestDb(const ServerInfo &server)
    : server_(server)
    , name_(freshName()) {
    {
        RawSession admin(server_);
        admin.Exec("DROP DATABASE IF EXISTS " + name_ + "; CREATE DATABASE " + name_ +
                   " CHARACTER SET utf8mb4");
    }
    session_ = std::make_unique<RawSession>(server_, name_);
    session_->Exec(ReadFile(SourceDir() + "/db/schema.sql"));
}

TestDb::~TestDb() {
    // Destructors must not throw, so a failed drop is swallowed.
    try {
        session_->Exec("DROP DATABASE IF EXISTS " + name_);
    } catch (...) {
        // the server may be down at the end of a test that stopped it
    }
}

tw::ConnectionSettings TestDb::Settings() const {
    tw::ConnectionSettings s;
    s.host = QString::fromStdString(server_.host);
    s.port = server_.port;
    s.database = QString::fromStdString(name_);
    s.user = QString::fromStdString(server_.user);
    s.password = QString::fromStdString(server_.password);
    return s;
}

ScratchServer::ScratchServer() {
    // mkdtemp fills in the XXXXXX in place, so tmpl then holds the created directory's path.
    char tmpl[] = "/tmp/tw-scratch-XXXXXX";
    if (!mkdtemp(tmpl)) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir_ = tmpl;
    // "start" must have written dir_/env before FromEnvFile reads it.
    run("start");
    info_ = ServerInfo::FromEnvFile(dir_ + "/env");
}

ScratchServer::~ScratchServer() {
    try {
        run("stop");
    } catch (...) {
    }
}

void ScratchServer::Down() {
    run("down");
}
void ScratchServer::Up() {
    run("up");
}

void ScratchServer::Freeze() {
    signal(SIGSTOP);
}
void ScratchServer::Thaw() {
    signal(SIGCONT);
}

void ScratchServer::signal(int number) {
    // The pid file is read again on each call, so a server restarted with Up is signalled under
    // its current pid. std::stol throws on text that is not a number.
    const std::string text = ReadFile(dir_ + "/mysqld.pid");
    const pid_t pid = static_cast<pid_t>(std::stol(text));
    // A pid of 0 or less is refused, because kill would then signal a process group instead of the
    // server.
    if (pid <= 0 || ::kill(pid, number) != 0) {
        throw std::runtime_error("cannot signal the scratch server");
    }
}

void ScratchServer::run(const std::string &verb) {
    std::string cmd =
        SourceDir() + "/tests/support/mariadb-fixture " + verb + " " + dir_ + " >/dev/null";
    if (std::system(cmd.c_str()) != 0) {
        throw std::runtime_error("mariadb-fixture " + verb + " failed");
    }
}

} // namespace twtest
