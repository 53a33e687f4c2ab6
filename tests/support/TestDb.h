#pragma once

#include "store/Connection.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct st_mysql MYSQL;

namespace twtest {

using Row = std::vector<std::optional<std::string>>;

// Connection settings of a throwaway server, read from the env file that
// tests/support/mariadb-fixture writes.
struct ServerInfo {
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
    std::string socket;
    std::string dir;

    static ServerInfo FromEnvFile(const std::string &path);
    // The shared server of the test run (the CTest fixture).
    static ServerInfo Shared();
};

// A raw libmariadb session for arranging and checking rows, independent of the code under test.
class RawSession {
public:
    RawSession(const ServerInfo &server, const std::string &database = {});
    ~RawSession();
    RawSession(const RawSession &) = delete;
    RawSession &operator=(const RawSession &) = delete;

    void Exec(const std::string &sql); // one or more statements separated by ';'
    std::vector<Row> Rows(const std::string &sql);
    // The first column of the first row; "NULL" for NULL; throws when there is no row.
    std::string Scalar(const std::string &sql);
    MYSQL *Handle() const { return handle_; }

private:
    MYSQL *handle_ = nullptr;
};

// A fresh database holding db/schema.sql on a server, dropped again at the end.
class TestDb {
public:
    explicit TestDb(const ServerInfo &server = ServerInfo::Shared());
    ~TestDb();
    TestDb(const TestDb &) = delete;
    TestDb &operator=(const TestDb &) = delete;

    const std::string &Name() const { return name_; }
    const ServerInfo &Server() const { return server_; }
    // Settings for the code under test: 127.0.0.1, the server's port, this database.
    tw::ConnectionSettings Settings() const;

    void Exec(const std::string &sql) { session_->Exec(sql); }
    std::vector<Row> Rows(const std::string &sql) { return session_->Rows(sql); }
    std::string Scalar(const std::string &sql) { return session_->Scalar(sql); }
    RawSession &Session() { return *session_; }

private:
    ServerInfo server_;
    std::string name_;
    std::unique_ptr<RawSession> session_;
};

// A server of the test's own, for tests that stop and restart it.
class ScratchServer {
public:
    ScratchServer();
    ~ScratchServer();
    ScratchServer(const ScratchServer &) = delete;
    ScratchServer &operator=(const ScratchServer &) = delete;

    const ServerInfo &Info() const { return info_; }
    void Down(); // stop, keeping data and port
    void Up();   // start again on the same port
    // A host that stops answering: the server process stopped (SIGSTOP) and continued.
    void Freeze();
    void Thaw();

private:
    void run(const std::string &verb);
    void signal(int number);
    std::string dir_;
    ServerInfo info_;
};

// Paths of the source and build trees (compiled in).
std::string SourceDir();
std::string BinaryDir();
// The contents of a file.
std::string ReadFile(const std::string &path);

} // namespace twtest
