/*
 * Checks how the store layer reports statements and connections the server refuses. A
 * parameterised suite runs rejected statements through Query::Open or ExecSQL. Each must throw an
 * EZSQLException that carries the server's error number and text after "SQL Error: ", leave the
 * log table untouched, and leave the connection usable. The expected text is checked twice: once
 * against a fixed string, and once against what an independent raw session gets for the same
 * statement. Further tests cover an absent field name and a wrong password. They also cover a
 * scratch server stopped under a live connection, where failures must be flagged as lost
 * connections until Reconnect succeeds.
 */
#include "store/Connection.h"
#include "store/Failure.h"
#include "store/Query.h"
#include "store/Sequence.h"

#include "Caught.h"
#include "TestDb.h"

#include <gtest/gtest.h>

#include <mysql.h>

namespace {

// The server's own error text for a statement, through a session independent of the code
// under test.
std::string serverMessage(twtest::RawSession &session, const QByteArray &statement) {
    // mysql_real_query returns zero when the server accepts the statement. "(accepted)" can never
    // match an "SQL Error: " message, so such a case fails visibly instead of passing.
    if (mysql_real_query(session.Handle(), statement.constData(), statement.size()) == 0) {
        // Any result set the accepted statement produced is released before returning.
        if (MYSQL_RES *r = mysql_store_result(session.Handle())) {
            mysql_free_result(r);
        }
        return "(accepted)";
    }
    // mysql_error gives the text of the last failure on this handle, which is the same server text
    // the store layer is expected to pass on.
    return mysql_error(session.Handle());
}

// One refused statement with the number and text the server answers with; label becomes the test's
// name.
struct Refusal {
    const char *label;
    const char *statement;
    bool open; // Open instead of ExecSQL
    unsigned errorNumber;
    const char *message; // after "SQL Error: "; %DB% stands for the database's name
};

// Lets gtest print a failing case by its label instead of dumping the struct's bytes.
void PrintTo(const Refusal &c, std::ostream *os) {
    *os << c.label;
}

class store_Refusal : public testing::TestWithParam<Refusal> {
protected:
    twtest::TestDb db;
};

TEST_P(store_Refusal, NamedFailureWithTheServersMessageAndNothingWritten) {
    const Refusal &c = GetParam();
    // This row exists before the refused statement runs. The later check expects exactly this row,
    // which proves nothing was written. DuplicateKey collides with its id 1.
    db.Exec("INSERT INTO log (id, usuario) VALUES (1, 'antes')");
    tw::Connection connection(db.Settings());
    connection.Connect();
    tw::Query q(connection);
    q.Add(QString::fromUtf8(c.statement));

    // The lambda picks the call the case names; the result is checked for being set before any
    // member is read through it.
    const auto e = twtest::Caught<tw::EZSQLException>([&] {
        if (c.open) {
            q.Open();
        } else {
            q.ExecSQL();
        }
    });
    ASSERT_TRUE(e) << "nothing thrown";
    EXPECT_STREQ(e->kind(), "EZSQLException");
    EXPECT_EQ(e->errorNumber(), c.errorNumber);
    EXPECT_FALSE(e->connectionLost());
    // Only the first "%DB%" is replaced. For MissingTable, "Table '%DB%.nao_existe' doesn't exist"
    // becomes the database's name followed by ".nao_existe".
    std::string expected = std::string("SQL Error: ") + c.message;
    if (auto at = expected.find("%DB%"); at != std::string::npos) {
        expected.replace(at, 4, db.Name());
    }
    EXPECT_EQ(e->message().toStdString(), expected);
    // q.Statement() is the text the query sent, replayed on the separate session so the message is
    // compared with what the server itself says.
    EXPECT_EQ(e->message().toStdString(),
              "SQL Error: " + serverMessage(db.Session(), q.Statement()));

    EXPECT_EQ(db.Rows("SELECT id, usuario FROM log"), (std::vector<twtest::Row>{{"1", "antes"}}));
    // the connection stays usable
    q.Clear();
    q.Add(QStringLiteral("select count(*) n from log"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("n")).AsInteger(), 1);
}

// The name generator returns each case's label, so every instance is reported as
// Statements/store_Refusal.<test>/<label>.
INSTANTIATE_TEST_SUITE_P(
    Statements, store_Refusal,
    testing::Values(
        Refusal{"MissingTable", "select * from nao_existe", true, 1146,
                "Table '%DB%.nao_existe' doesn't exist"},
        Refusal{"MissingColumn", "select nao_existe from caixa", true, 1054,
                "Unknown column 'nao_existe' in 'SELECT'"},
        Refusal{"MissingColumnInInsert", "insert into log (nao_existe) values (1)", false, 1054,
                "Unknown column 'nao_existe' in 'INSERT INTO'"},
        Refusal{"Syntax", "selec 1", true, 1064,
                "You have an error in your SQL syntax; check the manual that corresponds to "
                "your MariaDB server version for the right syntax to use near 'selec 1' at "
                "line 1"},
        Refusal{"TooLong", "insert into log (usuario) values (\"0123456789012345678901234567890\")",
                false, 1406, "Data too long for column 'usuario' at row 1"},
        Refusal{"DuplicateKey", "insert into log (id, usuario) values (1, 'depois')", false, 1062,
                "Duplicate entry '1' for key 'PRIMARY'"}),
    [](const testing::TestParamInfo<Refusal> &info) { return info.param.label; });

// max(data) over caixa always yields one row with a single column named data, so asking for turno
// must fail, naming the missing field.
TEST(store_MissingField, ReadingAnAbsentColumnNamesIt) {
    twtest::TestDb db;
    tw::Connection connection(db.Settings());
    connection.Connect();
    tw::Query q(connection);
    q.Add(QStringLiteral("select max(data) data from caixa"));
    q.Open();
    const auto e = twtest::Caught<tw::EDatabaseError>(
        [&] { (void)q.FieldByName(QStringLiteral("turno")).AsInteger(); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->kind(), "EDatabaseError");
    EXPECT_EQ(e->message(), QStringLiteral("Field 'turno' not found"));
}

// A wrong password must surface as server error 1045, and the connection must stay closed
// afterwards.
TEST(store_Connect, WrongPasswordIsRefusedAndStaysClosed) {
    twtest::TestDb db;
    tw::ConnectionSettings settings = db.Settings();
    settings.password = QStringLiteral("errada");
    tw::Connection connection(settings);
    const auto e = twtest::Caught<tw::EZSQLException>([&] { connection.Connect(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->errorNumber(), 1045u);
    EXPECT_TRUE(e->message().startsWith(QLatin1String("SQL Error: Access denied for user 'tw'")))
        << e->message().toStdString();
    EXPECT_FALSE(connection.Connected());
}

// A server of the test's own, stopped and started again under a live connection.
class store_LostConnection : public testing::Test {
protected:
    // Members are built in declaration order: the server must exist before db reads its Info(),
    // and db before the connection reads its Settings().
    twtest::ScratchServer server;
    twtest::TestDb db{server.Info()};
    tw::Connection connection{db.Settings()};

    void selectOne() {
        tw::Query q(connection);
        q.Add(QStringLiteral("select 1 um"));
        q.Open();
        EXPECT_EQ(q.FieldByName(QStringLiteral("um")).AsInteger(), 1);
    }
};

// The server is stopped and started again after one successful select, so the connection's
// server-side session is gone.
TEST_F(store_LostConnection, RecognisedAsLostAndAReconnectWorks) {
    connection.Connect();
    selectOne();
    server.Down();
    server.Up();

    // the first statement after the restart finds the old session gone, and so does every
    // later one until the connection is opened again
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Two attempts show the connection does not quietly reopen itself after the first failure.
        const auto e = twtest::Caught<tw::EZSQLException>(
            [&] { tw::ProximaSequencia(connection, QStringLiteral("seq_bicos")); });
        ASSERT_TRUE(e) << "attempt " << attempt;
        EXPECT_TRUE(e->connectionLost()) << e->message().toStdString();
        // Which of the two numbers arrives depends on when the client notices the dead socket;
        // both are accepted.
        EXPECT_TRUE(e->errorNumber() == 2013 || e->errorNumber() == 2006) << e->errorNumber();
        EXPECT_TRUE(e->message() ==
                        QLatin1String("SQL Error: Lost connection to server during query") ||
                    e->message() == QLatin1String("SQL Error: Server has gone away"))
            << e->message().toStdString();
    }
    EXPECT_FALSE(connection.Ping());

    // After Reconnect the counter table is still empty, so the first draw returns 1.
    connection.Reconnect();
    EXPECT_TRUE(connection.Ping());
    selectOne();
    EXPECT_EQ(tw::ProximaSequencia(connection, QStringLiteral("seq_bicos")), 1);
    // the fixture's own session did not survive the restart either
    twtest::RawSession check(server.Info(), db.Name());
    // A new raw session confirms the draw really reached the server.
    EXPECT_EQ(check.Scalar("SELECT sequencia FROM seq_bicos"), "1");
}

// Reconnect against a stopped server must throw as a lost connection and leave the connection
// closed. A query on the closed connection must fail the same way. Once the server is up again,
// Reconnect must work.
TEST_F(store_LostConnection, StoppedServerRefusesTheReconnectUntilItIsBack) {
    connection.Connect();
    server.Down();
    EXPECT_FALSE(connection.Ping());
    const auto e = twtest::Caught<tw::EZSQLException>([&] { connection.Reconnect(); });
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->connectionLost()) << e->errorNumber();
    EXPECT_TRUE(e->message().startsWith(QLatin1String("SQL Error: Can't connect to server on "
                                                      "'127.0.0.1'")))
        << e->message().toStdString();
    EXPECT_FALSE(connection.Connected());
    // Open throws inside selectOne, so its value check is never reached.
    const auto notOpen = twtest::Caught<tw::EZSQLException>([&] { selectOne(); });
    ASSERT_TRUE(notOpen);
    EXPECT_TRUE(notOpen->connectionLost());

    server.Up();
    connection.Reconnect();
    selectOne();
}

} // namespace
