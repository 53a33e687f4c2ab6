/*
 * Exercises tw::Query against a real test database. It covers statements built line by line with
 * Add, parameters bound by :name, the conversions FieldByName's fields offer, row walking with
 * First/Eof/Next, and inserting through an opened result with Insert and Post. The store_Query
 * fixture connects in SetUp and gives each test one Query on that connection. Its helpers read
 * results back through the database's own session, so checks do not depend on the code under test.
 * Some tests turn on the server's general log to compare the exact statement text the connection
 * sent.
 */
#include "store/Connection.h"
#include "store/Failure.h"
#include "store/Query.h"

#include "Caught.h"
#include "TestDb.h"
#include "store_GeneralLog.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

class store_Query : public testing::Test {
protected:
    // Connects before each test; the member order below ensures connection and q exist by then.
    void SetUp() override { connection.Connect(); }

    // The bytes of a text column, as stored.
    std::string storedText(const std::string &column, const std::string &table, int id) {
        // column is pasted in as text, so it may be an expression, as with "str_sql IS NULL"
        // below.
        return db.Scalar("SELECT " + column + " FROM " + table +
                         " WHERE id = " + std::to_string(id));
    }
    // The row just inserted is taken to be the one with the highest id in log.
    int lastId() { return std::stoi(db.Scalar("SELECT max(id) FROM log")); }

    twtest::TestDb db;
    tw::Connection connection{db.Settings()};
    tw::Query q{connection};
};

// A text value bound as a parameter and expected to be stored byte for byte.
struct Hostile {
    const char *label;
    QString value;
};

void PrintTo(const Hostile &c, std::ostream *os) {
    *os << c.label;
}

class store_QueryHostileText : public store_Query, public testing::WithParamInterface<Hostile> {};

// usu receives the literal text ":str_sql", which checks that a bound value is never scanned for
// markers. ":modulo" sits inside double quotes, so it must stay literal text.
TEST_P(store_QueryHostileText, ArrivesByteExactAndReadsBackTheSame) {
    const QString value = GetParam().value;
    q.Add(QStringLiteral("insert into log (usuario, modulo, str_sql)"));
    q.Add(QStringLiteral("values (:usu, \":modulo\", :str_sql)"));
    q.ParamByName(QStringLiteral("str_sql")).SetAsString(value);
    q.ParamByName(QStringLiteral("usu")).SetAsString(QStringLiteral(":str_sql"));
    q.ExecSQL();

    const int id = lastId();
    const QByteArray expected = value.toUtf8();
    // Comparing hex forms checks every byte, including embedded NULs that a plain string
    // comparison could cut short.
    EXPECT_EQ(db.Scalar("SELECT hex(str_sql) FROM log WHERE id = " + std::to_string(id)),
              expected.toHex().toUpper().toStdString());
    EXPECT_EQ(storedText("str_sql IS NULL", "log", id), "0") << "an empty text is not NULL";
    EXPECT_EQ(storedText("usuario", "log", id), ":str_sql");
    EXPECT_EQ(storedText("modulo", "log", id), ":modulo") << "quoted text is no parameter";

    // Reading back with the same value as a WHERE parameter shows that binding yields the stored
    // bytes. The upper-case "STR_SQL" shows that field lookup ignores case.
    q.Clear();
    q.Add(QStringLiteral("select str_sql from log where str_sql=:v and id=:id"));
    q.ParamByName(QStringLiteral("v")).SetAsString(value);
    q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("STR_SQL")).AsString(), value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, store_QueryHostileText,
    testing::Values(Hostile{"SingleQuote", QStringLiteral("O'Brien '' '")},
                    Hostile{"DoubleQuote", QStringLiteral("diz \"oi\" \"")},
                    Hostile{"Backslash", QStringLiteral("C:\\temp\\ \\' \\")},
                    Hostile{"CrLf", QStringLiteral("linha 1\r\nlinha 2\rfim\n")},
                    Hostile{"Nul", QString::fromUtf8("antes\0depois\0", 13)},
                    Hostile{"CtrlZ", QString::fromUtf8("a\x1a"
                                                       "b")},
                    Hostile{"MultiByte", QStringLiteral("Preço ação Óleo 日本 😀")},
                    Hostile{"MarkerInside", QStringLiteral("valor :str_sql e :usu; 12:34")},
                    Hostile{"Injection", QStringLiteral("'); drop table log; -- ")},
                    Hostile{"LikeWildcards", QStringLiteral("100% _x_ `tick`")},
                    Hostile{"Empty", QString()}),
    [](const testing::TestParamInfo<Hostile> &info) { return info.param.label; });

// Lines given to Add are joined with CR LF before sending.
TEST_F(store_Query, LinesJoinedByCrLf) {
    // a literal spanning two lines holds the line break that joined them
    q.Add(QStringLiteral("insert into log (str_sql) values (\"primeira"));
    q.Add(QStringLiteral("segunda\")"));
    q.ExecSQL();
    EXPECT_EQ(storedText("str_sql", "log", lastId()), "primeira\r\nsegunda");
}

// The SQL-side replace turns each LF into a blank and leaves CR alone, so "set\r\nid=1" is stored
// as "set\r id=1".
TEST_F(store_Query, LogCopyTurnsLineFeedsIntoBlanksAndKeepsCarriageReturns) {
    const QString insert =
        QStringLiteral("insert into bicos set\r\nid=1, hora=\"12:34:56\", data=\"2024-01-02\"\r\n");
    q.Add(QStringLiteral("insert into log "));
    q.Add(QStringLiteral("(envio,data,usuario,modulo,origem,itens,str_sql) values "));
    q.Add(QStringLiteral("(0,now(),:usu,:modulo,:origem,0,replace(:str_sql,\"\\n\",\" \"))"));
    q.ParamByName(QStringLiteral("usu")).SetAsString(QStringLiteral("tankwarden"));
    q.ParamByName(QStringLiteral("modulo")).SetAsString(QStringLiteral("tankwarden"));
    q.ParamByName(QStringLiteral("origem")).SetAsInteger(1);
    q.ParamByName(QStringLiteral("str_sql")).SetAsString(insert);
    q.ExecSQL();
    EXPECT_EQ(storedText("str_sql", "log", lastId()),
              "insert into bicos set\r id=1, hora=\"12:34:56\", data=\"2024-01-02\"\r ");
}

// The colons in the quoted times must not be taken for parameter markers; the general log must
// show the text exactly as added.
TEST_F(store_Query, QuotedTimesAreSentUnchanged) {
    storetest::EnableGeneralLog(db.Session());
    const QString text = QStringLiteral(
        "insert into bicos set id=7, origem=1, bico=3, data=\"2024-01-02\", hora=\"12:34:56\", "
        "data_caixa='2024-01-01'");
    q.Add(text);
    q.ExecSQL();
    EXPECT_EQ(storetest::StatementsOf(db.Session(), connection.ThreadId()),
              std::vector<std::string>{text.toStdString()});
    EXPECT_EQ(db.Scalar("SELECT concat(data, ' ', hora, ' ', data_caixa) FROM bicos WHERE id=7"),
              "2024-01-02 12:34:56 2024-01-01");
}

// Both 32-bit extremes and a leap day make the round trip. -2147483647 - 1 is written that way
// because the literal 2147483648 does not fit in an int.
TEST_F(store_Query, DateAndIntegerParameters) {
    q.Add(QStringLiteral("insert into caixa (origem, data, turno) values (:origem, :data, :t)"));
    q.ParamByName(QStringLiteral("origem")).SetAsInteger(-2147483647 - 1);
    q.ParamByName(QStringLiteral("data")).SetAsDate(QDate(2024, 2, 29));
    q.ParamByName(QStringLiteral("t")).SetAsInteger(2147483647);
    q.ExecSQL();
    EXPECT_EQ(db.Scalar("SELECT concat(origem, ' ', data, ' ', turno) FROM caixa"),
              "-2147483648 2024-02-29 2147483647");

    q.Clear();
    q.Add(QStringLiteral("select max(turno) turno from caixa where origem=:origem and "
                         "data=:data"));
    q.ParamByName(QStringLiteral("origem")).SetAsInteger(-2147483647 - 1);
    q.ParamByName(QStringLiteral("data")).SetAsDate(QDate(2024, 2, 29));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("turno")).AsInteger(), 2147483647);

    q.Clear();
    q.Add(QStringLiteral("select max(data) data from caixa"));
    q.Open();
    // A DATE column read as a date-time comes out at midnight.
    EXPECT_EQ(q.FieldByName(QStringLiteral("data")).AsDateTime(),
              QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
}

// An aggregate over no rows still returns one row, all NULL. A NULL field reads as 1899-12-30
// 00:00 as a date-time, as 0 as an integer or currency, and as an empty string.
TEST_F(store_Query, AggregateOverNoRowReadsAsZeroEmptyAndTheZeroDate) {
    q.Add(QStringLiteral("select max(data) data, max(turno) turno, max(origem) origem"));
    q.Add(QStringLiteral("from caixa where origem=:origem"));
    q.ParamByName(QStringLiteral("origem")).SetAsInteger(1);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("data")).IsNull());
    EXPECT_EQ(q.FieldByName(QStringLiteral("data")).AsDateTime(),
              QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(q.FieldByName(QStringLiteral("turno")).AsInteger(), 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("origem")).AsString(), QString());
    EXPECT_EQ(q.FieldByName(QStringLiteral("origem")).AsCurrency(), 0);
}

// AsCurrency yields the value scaled by 10000 as a qint64: 5.8990 reads as 58990, -3.1234 as
// -31234, and NULL as 0. Row 5 has origem 2, so four rows remain.
TEST_F(store_Query, RowsWalkedInOrderAndPricesReadExactly) {
    db.Exec("INSERT INTO estoque (codigo, origem, preco_vendaV) VALUES (1, 1, 5.8990), "
            "(2, 1, -3.1234), (3, 1, NULL), (4, 1, 99999999999.9999), (5, 2, 1)");
    q.Add(QStringLiteral("select codigo, preco_vendaV as PRECO_VENDAV from estoque"));
    q.Add(QStringLiteral("where origem=:origem order by codigo"));
    q.ParamByName(QStringLiteral("origem")).SetAsInteger(1);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 4);
    std::vector<std::pair<QString, qint64>> read;
    for (q.First(); !q.Eof(); q.Next()) {
        read.emplace_back(q.FieldByName(QStringLiteral("codigo")).AsString(),
                          q.FieldByName(QStringLiteral("preco_vendaV")).AsCurrency());
    }
    EXPECT_EQ(read,
              (std::vector<std::pair<QString, qint64>>{{QStringLiteral("1"), 58990},
                                                       {QStringLiteral("2"), -31234},
                                                       {QStringLiteral("3"), 0},
                                                       {QStringLiteral("4"), 999999999999999}}));
    q.First();
    EXPECT_EQ(q.FieldByName(QStringLiteral("Codigo")).AsInteger(), 1);
    // a field carries the column's own spelling, whatever the case asked for
    EXPECT_EQ(q.FieldByName(QStringLiteral("Codigo")).Name(), QStringLiteral("codigo"));
    // The alias PRECO_VENDAV keeps its upper-case spelling even when looked up in lower case.
    EXPECT_EQ(q.FieldByName(QStringLiteral("preco_vendav")).Name(), QStringLiteral("PRECO_VENDAV"));

    // more than four decimals round to the nearest 0.0001, half away from zero
    q.Clear();
    q.Add(QStringLiteral("select 1.234567 a, -1.23455 b, 0.00004 c, 5.899 d"));
    q.Open();
    // 1.234567 rounds to 1.2346, giving 12346. -1.23455 lies halfway and rounds away from zero to
    // -1.2346, giving -12346. 0.00004 rounds to 0, and 5.899 pads to 58990.
    EXPECT_EQ(q.FieldByName(QStringLiteral("a")).AsCurrency(), 12346);
    EXPECT_EQ(q.FieldByName(QStringLiteral("b")).AsCurrency(), -12346);
    EXPECT_EQ(q.FieldByName(QStringLiteral("c")).AsCurrency(), 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("d")).AsCurrency(), 58990);
}

// With no rows, Eof is true right after Open, and the column can still be looked up; it reads as
// NULL.
TEST_F(store_Query, EmptyResultIsAtItsEndAtOnce) {
    q.Add(QStringLiteral("select bomba from cad_bomba"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.FieldByName(QStringLiteral("bomba")).IsNull());
}

// A non-ASCII text bound as a parameter must be stored as UTF-8 and come back as an equal QString.
TEST_F(store_Query, UnicodeDescriptionsComeOutAsStored) {
    q.Add(QStringLiteral("insert into cad_produto (idt, descricao) values (5, :d)"));
    q.ParamByName(QStringLiteral("d")).SetAsString(QStringLiteral("Óleo Diesel S10 – Açaí"));
    q.ExecSQL();
    EXPECT_EQ(db.Scalar("SELECT descricao FROM cad_produto WHERE idt = 5"),
              "\xc3\x93leo Diesel S10 \xe2\x80\x93 A\xc3\xa7\x61\xc3\xad");
    q.Clear();
    q.Add(QStringLiteral("select descricao from cad_produto"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("DESCRICAO")).AsString(),
              QStringLiteral("Óleo Diesel S10 – Açaí"));
}

// Post must insert only the result's columns: envio gets 5 and the columns outside the select,
// usuario and str_sql, stay NULL.
TEST_F(store_Query, InsertThroughTheResultNamesOnlyItsColumns) {
    q.Add(QStringLiteral("select envio, itens from log"));
    q.Open();
    q.Insert();
    q.SetFieldAsInteger(QStringLiteral("ENVIO"), 5);
    q.Post();
    EXPECT_EQ(db.Rows("SELECT envio, itens, usuario, str_sql FROM log"),
              (std::vector<twtest::Row>{{"5", "0", std::nullopt, std::nullopt}}));
}

// A column computed by the select belongs to no table, so Post must throw EDatabaseError. The
// count on seq_bicos, a table that also has a sequencia column, shows nothing was written there.
TEST_F(store_Query, InsertThroughAComputedResultIsRefusedAndWritesNothing) {
    q.Add(QStringLiteral("select 1 as sequencia"));
    q.Open();
    q.Insert();
    q.SetFieldAsInteger(QStringLiteral("sequencia"), 1);
    const auto e = twtest::Caught<tw::EDatabaseError>([&] { q.Post(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM seq_bicos"), "0");
}

} // namespace
