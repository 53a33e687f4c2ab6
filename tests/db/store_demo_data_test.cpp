/*
 * Checks that the demo data loaded over the schema suits the program. It expects active pumps at
 * stations 1 and 2 with unique two-digit hexadecimal codes, a product and a price for each pump,
 * accented text kept intact, a current cash day with two shifts per station, and a fresh seq_bicos
 * counter. Most checks are SQL run through the raw test database, and a few go through tw::Query
 * to read values the way the program's own code does.
 */
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Sequence.h"

#include "TestDb.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

// db/demo-data.sql loads after the schema and holds a station pair the program can work with.
class store_DemoData : public testing::Test {
protected:
    void SetUp() override {
        // The session's clock stands still from here, so the cash days loaded below and the
        // date checked against them are the same day even across midnight.
        db.Exec("SET timestamp = UNIX_TIMESTAMP()");
        db.Exec(twtest::ReadFile(twtest::SourceDir() + "/db/demo-data.sql"));
        connection.Connect();
    }
    twtest::TestDb db;
    tw::Connection connection{db.Settings()};
};

TEST_F(store_DemoData, ActivePumpsHaveUniqueTwoHexDigitCodesAtBothStations) {
    EXPECT_EQ(db.Scalar("SELECT count(DISTINCT origem) FROM cad_bomba WHERE isnull(data_exc) "
                        "AND ativa='S' AND origem IN (1, 2)"),
              "2");
    // REGEXP BINARY matches case-sensitively, so a lower case code such as '0a' counts as a
    // violation.
    EXPECT_EQ(db.Rows("SELECT bomba FROM cad_bomba WHERE isnull(data_exc) AND ativa='S' AND "
                      "NOT equivalente REGEXP BINARY '^[0-9A-F]{2}$'"),
              std::vector<twtest::Row>{});
    // A code must belong to only one active pump across all stations, so that a code leads to
    // exactly one pump.
    EXPECT_EQ(db.Rows("SELECT equivalente FROM cad_bomba WHERE isnull(data_exc) AND ativa='S' "
                      "GROUP BY equivalente HAVING count(*) > 1"),
              std::vector<twtest::Row>{});
    // A pump number must not be active at both stations.
    EXPECT_EQ(db.Rows("SELECT bomba FROM cad_bomba WHERE isnull(data_exc) AND ativa='S' "
                      "GROUP BY bomba HAVING count(DISTINCT origem) > 1"),
              std::vector<twtest::Row>{});
}

TEST_F(store_DemoData, EveryPumpSellsAKnownProductPricedAtItsStation) {
    // The left joins keep a pump whose product, or whose price at its own station, is missing, so
    // any row returned is such a pump.
    EXPECT_EQ(db.Rows("SELECT a.bomba FROM cad_bomba a LEFT JOIN cad_produto c ON "
                      "c.idt = a.idt_produto LEFT JOIN estoque b ON b.codigo = a.idt_produto "
                      "AND b.origem = a.origem WHERE isnull(a.data_exc) AND a.ativa='S' AND "
                      "(c.idt IS NULL OR b.preco_vendaV IS NULL)"),
              std::vector<twtest::Row>{});
    // The nozzle code '01' must give exactly one pump joined with its price, which reads as
    // currency 58990.
    tw::Query q(connection);
    q.Add(QStringLiteral("select a.bomba,a.idt_produto produto,a.equivalente,b.preco_vendaV"));
    q.Add(QStringLiteral("from cad_bomba a, estoque b"));
    q.Add(QStringLiteral("where a.idt_produto=b.codigo and a.origem=b.origem and "
                         "a.equivalente=:equivalente"));
    q.ParamByName(QStringLiteral("equivalente")).SetAsString(QStringLiteral("01"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("PRECO_VENDAV")).AsCurrency(), 58990);
}

TEST_F(store_DemoData, DescriptionsKeepTheirAccents) {
    tw::Query q(connection);
    q.Add(QStringLiteral("select descricao from cad_produto where idt=:idt"));
    q.ParamByName(QStringLiteral("idt")).SetAsInteger(4);
    q.Open();
    // The accented letter must come back intact after being stored and read through the
    // connection.
    EXPECT_EQ(q.FieldByName(QStringLiteral("descricao")).AsString(),
              QStringLiteral("Óleo Diesel S-10"));
}

TEST_F(store_DemoData, EachStationHasACashDayWithTwoShiftsAndTheCounterStartsAtOne) {
    for (int origem : {1, 2}) {
        tw::Query q(connection);
        q.Add(QStringLiteral("select max(data) data from caixa where origem=:origem"));
        q.ParamByName(QStringLiteral("origem")).SetAsInteger(origem);
        q.Open();
        const QDate day = q.FieldByName(QStringLiteral("data")).AsDateTime().date();
        // The date is compared with the server's date under the frozen session clock, not with the
        // local clock.
        EXPECT_EQ(day.toString(Qt::ISODate).toStdString(), db.Scalar("SELECT CURRENT_DATE"))
            << origem;
        q.Clear();
        q.Add(QStringLiteral("select max(turno) turno from caixa where origem=:origem and "
                             "data=:data"));
        q.ParamByName(QStringLiteral("origem")).SetAsInteger(origem);
        q.ParamByName(QStringLiteral("data")).SetAsDate(day);
        q.Open();
        EXPECT_EQ(q.FieldByName(QStringLiteral("turno")).AsInteger(), 2) << origem;
    }
    // The first number drawn from seq_bicos must be 1.
    EXPECT_EQ(tw::ProximaSequencia(connection, QStringLiteral("seq_bicos")), 1);
}

} // namespace
