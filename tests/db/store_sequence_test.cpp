/*
 * Checks tw::ProximaSequencia, which hands out the next number from a counter table. The server's
 * general log shows the exact statements it sends: a write lock on the table, a select of
 * sequencia, then an update, or an insert when the table is empty, and finally an unlock.
 * Parameterised cases cover different starting counters and server refusals between the lock and
 * the unlock. Each test checks the returned number or thrown failure and the table's contents
 * afterwards. It also checks that no lock is left: another session must be able to take the write
 * lock, and this connection must be able to read a table it never locked.
 */
#include "store/Connection.h"
#include "store/Failure.h"
#include "store/Query.h"
#include "store/Sequence.h"

#include "Caught.h"
#include "TestDb.h"
#include "store_GeneralLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class store_Sequence : public testing::Test {
protected:
    void SetUp() override {
        // a lock left held makes the checks fail instead of waiting for it forever
        db.Exec("SET SESSION lock_wait_timeout = 5");
        connection.Connect();
    }

    // Every value of the table, row by row (the counter tables have one column).
    Strings counter(const std::string &table = "seq_bicos") {
        // NULL values are turned into the text "NULL" so they can be compared with the expected
        // strings.
        Strings values;
        for (const twtest::Row &row : db.Rows("SELECT * FROM " + table)) {
            for (const auto &value : row) {
                values.push_back(value.value_or("NULL"));
            }
        }
        return values;
    }

    // True when another session can take the table's write lock at once, so nobody holds it.
    bool lockIsFree(const std::string &table) {
        // A fresh session is opened on each call, so only locks held elsewhere can block it. Any
        // failure thrown by its Exec, including the 3-second wait expiring, counts as the lock
        // being held.
        twtest::RawSession other(db.Server(), db.Name());
        other.Exec("SET SESSION lock_wait_timeout = 3");
        const auto e = twtest::Caught<std::runtime_error>(
            [&] { other.Exec("LOCK TABLES " + table + " WRITE; UNLOCK TABLES"); });
        return !e.has_value();
    }

    // True when this connection can read a table it never locked (a session holding table
    // locks may use only the tables it locked).
    bool connectionHoldsNoLock() {
        tw::Query q(connection);
        q.Add(QStringLiteral("select count(*) n from bicos"));
        return !twtest::Caught<tw::EZSQLException>([&] { q.Open(); }).has_value();
    }

    twtest::TestDb db;
    tw::Connection connection{db.Settings()};
};

// A starting counter, the number handed out, and the counter and statements after it.
struct DrawCase {
    const char *label;
    const char *rows; // the counter's rows before, as an INSERT's value list; "" for none
    qint32 number;
    Strings counterAfter;
    Strings sent; // "DB" stands for the test's database
};

void PrintTo(const DrawCase &c, std::ostream *os) {
    *os << c.label;
}

class store_SequenceDraw : public store_Sequence, public testing::WithParamInterface<DrawCase> {};

TEST_P(store_SequenceDraw, HandsOutTheNextNumberAndStoresIt) {
    const DrawCase &c = GetParam();
    // An empty rows string means the counter table is left empty.
    if (*c.rows) {
        db.Exec(std::string("INSERT INTO seq_bicos VALUES ") + c.rows);
    }
    storetest::EnableGeneralLog(db.Session());

    EXPECT_EQ(tw::ProximaSequencia(connection, QStringLiteral("seq_bicos")), c.number);
    EXPECT_EQ(counter(), c.counterAfter);
    Strings sent = c.sent;
    // Only the first "DB" in each statement is replaced; in these cases only the empty-table
    // insert contains it.
    for (std::string &statement : sent) {
        if (const auto at = statement.find("DB"); at != std::string::npos) {
            statement.replace(at, 2, db.Name());
        }
    }
    EXPECT_EQ(storetest::StatementsOf(db.Session(), connection.ThreadId()), sent);
    EXPECT_TRUE(lockIsFree("seq_bicos"));
    EXPECT_TRUE(connectionHoldsNoLock());
}

// The four statements of a draw on an existing row; the select and update span two lines joined by
// CR LF, as Add joins them.
Strings updateSent(const std::string &number) {
    return {"lock tables seq_bicos write", "select sequencia\r\nfrom seq_bicos",
            "update seq_bicos\r\nset sequencia=" + number, "unlock tables"};
}

INSTANTIATE_TEST_SUITE_P(
    Counters, store_SequenceDraw,
    testing::Values(
        // the first number creates the counter's only row
        DrawCase{"EmptyTable", "", 1, Strings{"1"},
                 Strings{"lock tables seq_bicos write", "select sequencia\r\nfrom seq_bicos",
                         "insert into `DB`.`seq_bicos` (`sequencia`) values (1)", "unlock tables"}},
        DrawCase{"Ordinary", "(41)", 42, Strings{"42"}, updateSent("42")},
        DrawCase{"NullReadsAsZero", "(NULL)", 1, Strings{"1"}, updateSent("1")},
        // rows of a table without a key are read in the order they went in: the first one
        // counts, and the update sets them all
        DrawCase{"TwoRowsFollowTheFirst", "(7), (9)", 8, Strings{"8", "8"}, updateSent("8")},
        DrawCase{"LastBeforeTheLimit", "(2147483646)", 2147483647, Strings{"2147483647"},
                 updateSent("2147483647")}),
    [](const testing::TestParamInfo<DrawCase> &info) { return info.param.label; });

// When the table does not exist, only the lock statement is sent, and neither table ends up
// locked.
TEST_F(store_Sequence, MissingTableFailsAtTheLockAndHoldsNoLock) {
    storetest::EnableGeneralLog(db.Session());
    const auto e = twtest::Caught<tw::EZSQLException>(
        [&] { tw::ProximaSequencia(connection, QStringLiteral("seq_nao_existe")); });
    ASSERT_TRUE(e) << "nothing thrown";
    EXPECT_EQ(e->errorNumber(), 1146u);
    EXPECT_EQ(e->message().toStdString(),
              "SQL Error: Table '" + db.Name() + ".seq_nao_existe' doesn't exist");
    EXPECT_FALSE(e->connectionLost());
    EXPECT_EQ(storetest::StatementsOf(db.Session(), connection.ThreadId()),
              Strings{"lock tables seq_nao_existe write"});
    EXPECT_TRUE(connectionHoldsNoLock());
    EXPECT_TRUE(lockIsFree("seq_bicos"));
}

// Real ways for a statement between the lock and the unlock to be refused by the server.
struct AfterLockCase {
    const char *label;
    const char *table;
    // The setup may hold several statements separated by semicolons; it builds a table the draw
    // will fail on.
    const char *setup;
    unsigned errorNumber;
    const char *message;
    Strings counterAfter;
};

void PrintTo(const AfterLockCase &c, std::ostream *os) {
    *os << c.label;
}

class store_SequenceAfterLock : public store_Sequence,
                                public testing::WithParamInterface<AfterLockCase> {};

TEST_P(store_SequenceAfterLock, FailurePassesOnAndNoLockIsLeft) {
    const AfterLockCase &c = GetParam();
    db.Exec(c.setup);
    storetest::EnableGeneralLog(db.Session());

    const auto e = twtest::Caught<tw::EZSQLException>(
        [&] { tw::ProximaSequencia(connection, QString::fromUtf8(c.table)); });
    ASSERT_TRUE(e) << "nothing thrown";
    EXPECT_EQ(e->errorNumber(), c.errorNumber);
    EXPECT_EQ(e->message().toStdString(), std::string("SQL Error: ") + c.message);

    const Strings sent = storetest::StatementsOf(db.Session(), connection.ThreadId());
    // At least lock, one failing statement and unlock must appear before front and back are read.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.front(), "lock tables " + std::string(c.table) + " write");
    // Even after a failure, the unlock must be the last statement sent.
    EXPECT_EQ(sent.back(), "unlock tables");
    EXPECT_EQ(counter(c.table), c.counterAfter);
    EXPECT_TRUE(lockIsFree(c.table));
    EXPECT_TRUE(connectionHoldsNoLock());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, store_SequenceAfterLock,
    testing::Values(
        AfterLockCase{"ReadRefused", "seq_sem_coluna",
                      "CREATE TABLE seq_sem_coluna (numero INT); INSERT INTO seq_sem_coluna "
                      "VALUES (3)",
                      1054, "Unknown column 'sequencia' in 'SELECT'", Strings{"3"}},
        AfterLockCase{"UpdateOutOfRange", "seq_curto",
                      "CREATE TABLE seq_curto (sequencia TINYINT NULL); INSERT INTO seq_curto "
                      "VALUES (127)",
                      1264, "Out of range value for column 'sequencia' at row 1", Strings{"127"}},
        AfterLockCase{"UpdateRefusedByTrigger", "seq_trava",
                      "CREATE TABLE seq_trava (sequencia INT NULL); INSERT INTO seq_trava VALUES "
                      "(5); CREATE TRIGGER seq_trava_bu BEFORE UPDATE ON seq_trava FOR EACH ROW "
                      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'contador bloqueado'",
                      1644, "contador bloqueado", Strings{"5"}},
        AfterLockCase{"InsertRefused", "seq_exige",
                      "CREATE TABLE seq_exige (sequencia INT NULL, posto INT NOT NULL)", 1364,
                      "Field 'posto' doesn't have a default value", Strings{}}),
    [](const testing::TestParamInfo<AfterLockCase> &info) { return info.param.label; });

// A counter at 2147483647 has no next value in a qint32, so ERangeError is thrown before any
// update. The log shows only the lock, the select and the unlock.
TEST_F(store_Sequence, LargestValueFailsAndWritesNothing) {
    db.Exec("INSERT INTO seq_bicos VALUES (2147483647)");
    storetest::EnableGeneralLog(db.Session());
    const auto e = twtest::Caught<tw::ERangeError>(
        [&] { tw::ProximaSequencia(connection, QStringLiteral("seq_bicos")); });
    ASSERT_TRUE(e) << "nothing thrown";
    EXPECT_STREQ(e->kind(), "ERangeError");
    EXPECT_TRUE(e->message().contains(QLatin1String("2147483647"))) << e->message().toStdString();
    EXPECT_EQ(counter(), Strings{"2147483647"});
    EXPECT_EQ(storetest::StatementsOf(db.Session(), connection.ThreadId()),
              (Strings{"lock tables seq_bicos write", "select sequencia\r\nfrom seq_bicos",
                       "unlock tables"}));
    EXPECT_TRUE(lockIsFree("seq_bicos"));
}

} // namespace
