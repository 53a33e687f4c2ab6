#include "store/Connection.h"
#include "store/Failure.h"
#include "store/Query.h"

#include "Caught.h"

#include <gtest/gtest.h>

namespace {

// Statements whose parameters need no escaping can be composed without a server.
class store_Statement : public testing::Test {
protected:
    tw::Connection connection;
    tw::Query q{connection};
};

TEST_F(store_Statement, EveryLineEndsInCrLfTheLastToo) {
    q.Add(QStringLiteral("select sequencia"));
    q.Add(QStringLiteral("from seq_bicos"));
    EXPECT_EQ(q.Text(), QStringLiteral("select sequencia\r\nfrom seq_bicos\r\n"));
    EXPECT_EQ(q.Statement(), QByteArray("select sequencia\r\nfrom seq_bicos\r\n"));
    q.Clear();
    EXPECT_EQ(q.Text(), QString());
    q.Add(QString());
    EXPECT_EQ(q.Text(), QStringLiteral("\r\n"));
}

TEST_F(store_Statement, IntegerAndDateParametersBecomeLiterals) {
    q.Add(QStringLiteral("select max(turno) turno from caixa where origem=:origem and "
                         "data=:data and x in (:N, :n)"));
    q.ParamByName(QStringLiteral("origem")).SetAsInteger(-2147483647 - 1);
    q.ParamByName(QStringLiteral("DATA")).SetAsDate(QDate(2024, 2, 29));
    q.ParamByName(QStringLiteral("n")).SetAsInteger(7);
    EXPECT_EQ(q.Statement(),
              QByteArray("select max(turno) turno from caixa where origem=-2147483648 and "
                         "data='2024-02-29' and x in (7, 7)\r\n"));
}

TEST_F(store_Statement, FillInsertWithQuotedTimesHasNoParameter) {
    const QString line = QStringLiteral(
        "insert into bicos set id=1, origem=1, data=\"2024-01-02\", hora=\"12:34:56\"");
    q.Add(line);
    EXPECT_EQ(q.Statement(), (line + QStringLiteral("\r\n")).toUtf8());
    for (const char *name : {"34", "56", "12"}) {
        const auto e =
            twtest::Caught<tw::EDatabaseError>([&] { q.ParamByName(QString::fromLatin1(name)); });
        EXPECT_TRUE(e) << name;
    }
}

TEST_F(store_Statement, TextParameterNeedsTheConnection) {
    q.Add(QStringLiteral("select :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(QStringLiteral("x"));
    const auto e = twtest::Caught<tw::EZSQLException>([&] { (void)q.Statement(); });
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->message().startsWith(QLatin1String("SQL Error: ")));
}

TEST_F(store_Statement, ReadingWithoutAResult) {
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_TRUE(q.Eof());
    const auto e = twtest::Caught<tw::EDatabaseError>([&] { q.FieldByName(QStringLiteral("x")); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message(), QStringLiteral("Field 'x' not found"));
}

} // namespace
