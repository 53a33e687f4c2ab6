/*
 * Tests how a fill is written to the database. GravarAbastecimento looks up the station's cash
 * day, inserts the fill into bicos under the number it is given and copies the statement into log.
 * FindRecordedFill finds a fill that an earlier insert left, and GravarLog writes a single log
 * row. Every test starts from caixa rows for stations 1 and 2 and records the same sample fill as
 * fill 57 of pump 3.
 */
#include "capture/FillRecorder.h"
#include "store/Failure.h"

#include "../unit/capture_SampleFill.h"
#include "Caught.h"
#include "TestDb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The log row is attributed to kPostoReal while the fill belongs to kStation, so any mix-up
// between the two shows in the rows.
constexpr qint32 kPostoReal = 1;
constexpr qint32 kStation = 2;

// Date, time and two scaled numbers of the fill, the last being the totaliser; in bicos, 123450
// reads back as 12.34 and 10050 as 1.00.
const tw::FillValues kValues{QDate(2024, 6, 5), QTime(9, 5, 7), 123450, 10050};

class capture_Recorder : public testing::Test {
protected:
    void SetUp() override {
        conn.Connect();
        // the latest cash day of the station decides, and its highest shift
        db.Exec("insert into caixa (origem, data, turno) values (2, '2024-06-03', 9), "
                "(2, '2024-06-04', 1), (2, '2024-06-04', 2), (1, '2024-06-10', 5)");
    }

    void record(qint32 origem = kStation) {
        tw::GravarAbastecimento(conn, 57, origem, 3, twtest::SampleFill(), kValues, kPostoReal,
                                QLatin1Char(':'));
    }

    std::vector<twtest::Row> bicos() {
        return db.Rows("select id, origem, data, hora, bico, pulsos, valor_unitario, quantidade, "
                       "valor_total, encerrante, data_caixa, turno_caixa from bicos");
    }

    std::string logCount() { return db.Scalar("select count(*) from log"); }

    twtest::TestDb db;
    tw::Connection conn{db.Settings()};
};

// The statement with each line break stored as a carriage return and a blank.
const std::string kStoredStatement = "insert into bicos set\r "
                                     "id=57\r "
                                     ",origem=2\r "
                                     ",data=\"2024-06-05\"\r "
                                     ",hora=\"09:05:07\"\r "
                                     ",bico=3\r "
                                     ",pulsos=1234\r "
                                     ",valor_unitario=5.498\r "
                                     ",quantidade=12.34\r "
                                     ",valor_total=12.36\r "
                                     ",encerrante=1.00\r "
                                     ",data_caixa=\"2024-06-04\"\r "
                                     ",turno_caixa=2\r ";

// Traced through SetUp's rows: station 2's latest day, 2024-06-04, and its highest shift, 2, win
// over shift 9 of an older day and over station 1's later day.
TEST_F(capture_Recorder, RowInBicosWithTheCashDayAndShift) {
    record();
    const std::vector<twtest::Row> expected{{"57", "2", "2024-06-05", "09:05:07", "3", "1234",
                                             "5.498", "12.34", "12.36", "1.00", "2024-06-04", "2"}};
    EXPECT_EQ(bicos(), expected);
}

// The log row carries envio 0, itens 0 and origem 1 from kPostoReal rather than the fill's
// station, with a time no later than the server's now.
TEST_F(capture_Recorder, StatementCopiedIntoLogWithLineBreaksAsBlanks) {
    record();
    const std::vector<twtest::Row> expected{
        {"0", "tankwarden", "tankwarden", "1", "0", kStoredStatement, "1"}};
    EXPECT_EQ(db.Rows("select envio, usuario, modulo, origem, itens, str_sql, "
                      "data is not null and data <= now() from log"),
              expected);
}

// A station with no cash day still gets its row, with data_caixa 1899-12-30 and shift 0, and still
// gets its copy in log.
TEST_F(capture_Recorder, StationWithoutCashDaysStillRecorded) {
    record(3);
    EXPECT_EQ(db.Rows("select origem, data_caixa, turno_caixa from bicos"),
              (std::vector<twtest::Row>{{"3", "1899-12-30", "0"}}));
    EXPECT_EQ(logCount(), "1");
}

// The cash day is looked up before either write, so when the lookup fails both tables stay empty.
TEST_F(capture_Recorder, FailedCashDayLookupWritesNothing) {
    db.Exec("drop table caixa");
    EXPECT_THROW(record(), tw::EZSQLException);
    EXPECT_EQ(logCount(), "0");
    EXPECT_EQ(db.Scalar("select count(*) from bicos"), "0");
}

// The fill an attempt whose answer was lost may have left: found by pump, totaliser, date and
// time, each as the insert wrote it.
TEST_F(capture_Recorder, AFillAlreadyRecordedIsFoundByItsPumpTotaliserDateAndTime) {
    record();
    const auto found = tw::FindRecordedFill(conn, 3, kValues, QLatin1Char(':'));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, 57);
    EXPECT_EQ(found->origem, kStation);
    struct Case {
        const char *what;
        qint32 bico;
        tw::FillValues values;
    };
    const Case others[] = {
        {"another pump", 4, kValues},
        {"another totaliser", 3, {kValues.data, kValues.hora, kValues.quantidade, 10150}},
        {"another day", 3, {kValues.data.addDays(1), kValues.hora, kValues.quantidade, 10050}},
        {"another second", 3, {kValues.data, kValues.hora.addSecs(1), kValues.quantidade, 10050}},
    };
    for (const Case &c : others) {
        EXPECT_FALSE(tw::FindRecordedFill(conn, c.bico, c.values, QLatin1Char(':'))) << c.what;
    }
    // only fill numbers above the floor given are looked at
    EXPECT_TRUE(tw::FindRecordedFill(conn, 3, kValues, QLatin1Char(':'), 56));
    // The floor is exclusive: 56 still finds fill 57, but 57 does not.
    EXPECT_FALSE(tw::FindRecordedFill(conn, 3, kValues, QLatin1Char(':'), 57));
}

TEST_F(capture_Recorder, LogRowAttributedToTheMainStationOnly) {
    // Only the line feed of each line break becomes a blank. Carriage returns, quotes and
    // backslashes are stored as given, and origem is the station passed in.
    tw::GravarLog(conn, QStringLiteral("a \"quoted\", 'text'\r\nline\\two\r\n"), 7);
    EXPECT_EQ(db.Rows("select origem, str_sql from log"),
              (std::vector<twtest::Row>{{"7", "a \"quoted\", 'text'\r line\\two\r "}}));
}

} // namespace
