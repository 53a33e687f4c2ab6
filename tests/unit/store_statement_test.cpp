/*
 * Unit tests for composing a query's statement text and binding its parameters without contacting
 * a server. A Query is built on a Connection and fed lines through Add or SetSQL. ParamByName
 * looks up the markers found in that text. Statement produces UTF-8 bytes with each marker
 * replaced by its parameter's literal. The tests also cover Clear and the reads available before
 * any result exists.
 */
#include "store/Connection.h"
#include "store/Failure.h"
#include "store/Query.h"

#include "Caught.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Statements whose parameters need no escaping can be composed without a server.
class store_Statement : public testing::Test {
protected:
    // Declared before q so it is constructed first: q is initialised from it, and members are
    // initialised in declaration order.
    tw::Connection connection;
    tw::Query q{connection};
};

// Every line, including the last, ends in CR LF, so an empty trailing line passed to SetSQL adds a
// second CR LF. With no markers, Statement is simply the text as UTF-8.
TEST_F(store_Statement, EveryLineEndsInCrLfTheLastToo) {
    q.Add(QStringLiteral("select sequencia"));
    q.Add(QStringLiteral("from seq_bicos"));
    EXPECT_EQ(q.Text(), QStringLiteral("select sequencia\r\nfrom seq_bicos\r\n"));
    EXPECT_EQ(q.Statement(), QByteArray("select sequencia\r\nfrom seq_bicos\r\n"));
    q.SetSQL({QStringLiteral("unlock tables"), QString()});
    EXPECT_EQ(q.Statement(), QByteArray("unlock tables\r\n\r\n"));
    q.Clear();
    EXPECT_EQ(q.Text(), QString());
    EXPECT_EQ(q.Statement(), QByteArray());
}

// label names the generated test and must stay a valid gtest name. bind receives the query after
// SetSQL has loaded the lines, and sets its parameters.
struct BindCase {
    const char *label;
    QStringList lines;
    std::function<void(tw::Query &)> bind;
    QByteArray sent;
};

// Lets gtest print a failing case by its label instead of dumping the struct's bytes.
void PrintTo(const BindCase &c, std::ostream *os) {
    *os << c.label;
}

class store_StatementBind : public store_Statement, public testing::WithParamInterface<BindCase> {};

TEST_P(store_StatementBind, ParametersBecomeLiterals) {
    const BindCase &c = GetParam();
    q.SetSQL(c.lines);
    c.bind(q);
    EXPECT_EQ(q.Statement(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, store_StatementBind,
    testing::Values(
        // names in any case, a marker used twice, the smallest integer
        BindCase{"IntegerAndDate",
                 {QStringLiteral("select max(turno) turno from caixa where origem=:origem and "
                                 "data=:data and x in (:N, :n)")},
                 [](tw::Query &q) {
                     // The smallest int goes out as plain digits, with no quotes.
                     q.ParamByName(QStringLiteral("origem")).SetAsInteger(-2147483647 - 1);
                     // DATA finds :data, so names match regardless of case; a date goes out quoted
                     // as yyyy-MM-dd.
                     q.ParamByName(QStringLiteral("DATA")).SetAsDate(QDate(2024, 2, 29));
                     // One lookup binds every occurrence whatever its case, so both :N and :n
                     // become 7.
                     q.ParamByName(QStringLiteral("n")).SetAsInteger(7);
                 },
                 "select max(turno) turno from caixa where origem=-2147483648 and "
                 "data='2024-02-29' and x in (7, 7)\r\n"},
        // a marker never given a value, and a date that is no date, are sent as NULL
        BindCase{"UnsetAndInvalidAreNull",
                 {QStringLiteral("update t set a=:a,"), QStringLiteral("b=:b")},
                 [](tw::Query &q) { q.ParamByName(QStringLiteral("b")).SetAsDate(QDate()); },
                 "update t set a=NULL,\r\nb=NULL\r\n"},
        // the last value given counts
        BindCase{"SetTwice",
                 {QStringLiteral("select :v")},
                 [](tw::Query &q) {
                     q.ParamByName(QStringLiteral("v")).SetAsDate(QDate(2024, 1, 2));
                     // The later integer replaces the date entirely, type included, so the value
                     // goes out unquoted.
                     q.ParamByName(QStringLiteral("V")).SetAsInteger(3);
                 },
                 "select 3\r\n"},
        // text outside the ASCII range before, between and after markers
        BindCase{"AccentsAroundMarkers",
                 {QStringLiteral("select 'Preço :x' ç, :a ação, :b"), QStringLiteral("日本:a")},
                 [](tw::Query &q) {
                     q.ParamByName(QStringLiteral("a")).SetAsInteger(1);
                     q.ParamByName(QStringLiteral("b")).SetAsInteger(22);
                 },
                 "select 'Pre\xc3\xa7o :x' \xc3\xa7, 1 a\xc3\xa7\xc3\xa3o, 22\r\n"
                 "\xe6\x97\xa5\xe6\x9c\xac"
                 "1\r\n"},
        // a lone surrogate is sent as '?', as QString::toUtf8 has always sent it
        BindCase{"LoneSurrogate",
                 {QStringLiteral("select '") + QChar(0xD800) + QStringLiteral("', :a")},
                 [](tw::Query &q) { q.ParamByName(QStringLiteral("a")).SetAsInteger(1); },
                 "select '?', 1\r\n"},
        // lines added after a value was given keep it
        BindCase{"ValueSurvivesAnAddedLine",
                 {QStringLiteral("select :a")},
                 [](tw::Query &q) {
                     q.ParamByName(QStringLiteral("a")).SetAsInteger(5);
                     // The new line's :a shares the parameter already set rather than starting as
                     // NULL.
                     q.Add(QStringLiteral("from t where b=:a"));
                 },
                 "select 5\r\nfrom t where b=5\r\n"}),
    [](const testing::TestParamInfo<BindCase> &info) { return info.param.label; });

// Times inside double quotes yield no markers, so the statement goes out unchanged. Asking for the
// colon-led pieces as parameters fails with EDatabaseError naming each one.
TEST_F(store_Statement, FillInsertWithQuotedTimesHasNoParameter) {
    const QString line = QStringLiteral(
        "insert into bicos set id=1, origem=1, data=\"2024-01-02\", hora=\"12:34:56\"");
    q.Add(line);
    EXPECT_EQ(q.Statement(), (line + QStringLiteral("\r\n")).toUtf8());
    for (const char *name : {"34", "56", "12"}) {
        const auto e =
            twtest::Caught<tw::EDatabaseError>([&] { q.ParamByName(QString::fromLatin1(name)); });
        ASSERT_TRUE(e) << name;
        EXPECT_EQ(e->message(),
                  QStringLiteral("Parameter '%1' not found").arg(QString::fromLatin1(name)));
    }
}

// After Clear the old :a is gone, and a later SetSQL that mentions :a starts it unset. Looking up
// :b alone gives it no value, so both go out as NULL.
TEST_F(store_Statement, ClearForgetsTheTextAndTheValues) {
    q.Add(QStringLiteral("select :a"));
    q.ParamByName(QStringLiteral("a")).SetAsInteger(1);
    q.Clear();
    q.Add(QStringLiteral("select 2"));
    EXPECT_TRUE(twtest::Caught<tw::EDatabaseError>([&] { q.ParamByName(QStringLiteral("a")); }));
    q.SetSQL({QStringLiteral("select :a, :b")});
    q.ParamByName(QStringLiteral("b"));
    EXPECT_EQ(q.Statement(), QByteArray("select NULL, NULL\r\n"));
}

// The pointers are taken during the seven lookups and used only after all of them. This passes
// only if each parameter's address stays fixed while more are looked up.
TEST_F(store_Statement, EveryParameterKeepsItsPlaceWhileOthersAreAdded) {
    q.Add(QStringLiteral("insert into t values (:a, :b, :c, :d, :e, :f, :g)"));
    std::vector<tw::Param *> params;
    for (const char *name : {"a", "b", "c", "d", "e", "f", "g"}) {
        params.push_back(&q.ParamByName(QString::fromLatin1(name)));
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        params[i]->SetAsInteger(int(i) + 1);
    }
    EXPECT_EQ(q.Statement(), QByteArray("insert into t values (1, 2, 3, 4, 5, 6, 7)\r\n"));
}

// With nothing executed there are no rows, and Eof is already true. Any field lookup fails with
// EDatabaseError naming the field.
TEST_F(store_Statement, ReadingWithoutAResult) {
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_TRUE(q.Eof());
    const auto e = twtest::Caught<tw::EDatabaseError>([&] { q.FieldByName(QStringLiteral("x")); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message(), QStringLiteral("Field 'x' not found"));
}

} // namespace
