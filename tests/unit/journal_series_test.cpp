// Each nozzle's totaliser series as the journal keeps it, on real files.
#include "Caught.h"
#include "QtPrinters.h"
#include "Unwritable.h"
#include "journal/Journal.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <limits>
#include <sqlite3.h>

namespace {

// Read times are offset from this day, and it matches the 13/12/2026 date text in each record.
const QDateTime kDay(QDate(2026, 12, 13), QTime(8, 0));

// All fields but nozzle, reading and volume are fixed, so equal arguments give equal bytes, which
// both the served-again check and the record comparison after an upgrade rely on.
tw::FillBuffer Record(const QString &nozzle, double reading, double volume) {
    tw::TFillReading f;
    f.codigo_bico = nozzle;
    f.valor_total = 500000;
    f.quantidade = volume;
    f.valor_unitario = 58990;
    f.data = QStringLiteral("13/12/2026");
    f.hora = QStringLiteral("08:00");
    f.texto_bruto = QStringLiteral("fill on ") + nozzle;
    f.encerrante = reading;
    return tw::EncodeFillReading(f);
}

// Statements on the journal file through SQLite itself, beside the code under test.
void Raw(const QString &path, const char *sql) {
    // SQLITE_OPEN_CREATE lets this lay down a file before any Journal has opened it.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    nullptr);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
    // sqlite3_free does nothing on null, so it runs whether or not exec set a message.
    sqlite3_free(error);
    sqlite3_close(db);
}

// Each test gets its own temporary folder, removed with the fixture, so no journal carries over.
class SeriesTest : public ::testing::Test {
protected:
    QString Path() const { return dir.filePath(QStringLiteral("diario.sqlite")); }
    QTemporaryDir dir;
};

// DecimalsOf counts the decimals a value shows at fifteen significant digits: 0.1 + 0.2 shows as
// 0.3, so one; 1000000.255 gives three; 1e20 and NaN give zero. RoundingOf is half a unit of the
// last shown decimal, so 1234.56 gives 0.005 and 1000 gives 0.5.
TEST(Decimals, AreThoseTheValueShowsWithFifteenSignificantDigits) {
    const struct {
        double value;
        int decimals;
    } cases[] = {
        {1234.5, 1},
        {1000, 0},
        {1234.56, 2},
        {98765.4321, 4},
        {0.00005, 5},
        {1e20, 0},
        {0.1 + 0.2, 1},
        {1000000.255, 3},
        {-12.25, 2},
        {0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tw::DecimalsOf(c.value), c.decimals) << c.value;
    }
    EXPECT_DOUBLE_EQ(tw::RoundingOf(1234.56), 0.005);
    EXPECT_DOUBLE_EQ(tw::RoundingOf(1000), 0.5);
}

// A series outlives the program, the pruning of old fills, and a fill served again; the reading
// each fill was judged against is kept with it.
TEST_F(SeriesTest, ASeriesOutlivesRestartsPruningAndFillsServedAgain) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The id of nozzle 01's second fill, carried past the closing of the first journal.
    qint64 last = 0;
    {
        // All three fills are read 95 to 100 days back, so the pruning limit of 90 days covers
        // each of them.
        tw::Journal journal(Path());
        const auto first = journal.Take(Record("01", 1000.25, 10), kDay.addDays(-100));
        ASSERT_TRUE(first);
        // The first reading seen on a nozzle starts a series with no previous end.
        EXPECT_EQ(first->continuity, (tw::Continuity{tw::ContinuityKind::SeriesStart, {}}));
        // A NaN totaliser on nozzle 02 is kept, but as the reopened journal shows, it leaves that
        // nozzle with no series end.
        const auto unusable = journal.Take(Record("02", nan, 10), kDay.addDays(-99));
        const auto second = journal.Take(Record("01", 1010.25, 10), kDay.addDays(-95));
        ASSERT_TRUE(unusable && second);
        last = second->id;
        for (const qint64 id : {first->id, unusable->id, second->id}) {
            journal.MarkRecorded(id, id + 100);
        }
        // Only fill 1 goes, since the other two are each the last fill of their nozzle.
        EXPECT_EQ(journal.PruneRecorded(kDay.addDays(-90)), 1)
            << "the last fill of each nozzle stays, however old";
    }
    // Reopened from the file, so the series end checked next is the stored one.
    tw::Journal journal(Path());
    const tw::SeriesEnd end{1010.25, last, kDay.addDays(-95)};
    EXPECT_EQ(journal.SeriesOf(QStringLiteral("01")), end);
    EXPECT_FALSE(journal.SeriesOf(QStringLiteral("02"))) << "its last reading was unusable";
    EXPECT_FALSE(journal.SeriesOf(QStringLiteral("03"))) << "never seen";

    // From 1010.25 to 1032.595 is 22.345, but only 10.125 L were drawn, so this reading is a gap
    // against the stored end.
    const auto next = journal.Take(Record("01", 1032.595, 10.125), kDay);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->continuity, (tw::Continuity{tw::ContinuityKind::Gap, end}));
    // The same bytes five seconds later are refused as a fill served again, and the series end
    // stays at the kept fill.
    EXPECT_FALSE(journal.Take(Record("01", 1032.595, 10.125), kDay.addSecs(5)))
        << "served again: not kept";
    EXPECT_EQ(journal.SeriesOf(QStringLiteral("01")), (tw::SeriesEnd{1032.595, next->id, kDay}));

    // Open bounds cover every fill still kept; of these only the gap counts as a discrepancy.
    const std::vector<tw::CheckedFill> gaps = journal.Discrepancies({}, {});
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0].id, next->id);
    EXPECT_EQ(gaps[0].nozzle, QStringLiteral("01"));
    // Reading and volume come back as the exact doubles that were taken.
    EXPECT_EQ(gaps[0].reading, 1032.595);
    EXPECT_EQ(gaps[0].volume, 10.125);
    EXPECT_EQ(gaps[0].continuity, next->continuity);
}

// A fill the journal could not keep ends no series: the next fill is judged against the last
// one kept.
TEST_F(SeriesTest, AFillTheJournalCouldNotKeepMovesNoSeries) {
    tw::Journal journal(Path());
    ASSERT_TRUE(journal.Take(Record("01", 1000, 10), kDay));
    {
        // An unwritable write-ahead file makes the next take fail; where the platform cannot
        // arrange that, the test is skipped.
        twtest::Unwritable full(Path() + QStringLiteral("-wal"));
        if (!full.applied()) {
            GTEST_SKIP() << full.reason().toStdString();
        }
        ASSERT_TRUE(twtest::Caught<tw::EJournalError>(
            [&] { journal.Take(Record("01", 1010, 10), kDay.addSecs(60)); }));
    }
    // 1020 after 1000 with 10 L drawn is a gap. Against the refused 1010 it would have continued,
    // so this shows the refused fill moved nothing.
    const auto next = journal.Take(Record("01", 1020, 10), kDay.addSecs(120));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->continuity.kind, tw::ContinuityKind::Gap) << "judged against 1000";
    EXPECT_EQ(next->continuity.previous->reading, 1000);
}

// A journal of the program's first format: brought up to date in place, its fills kept.
TEST_F(SeriesTest, AJournalOfTheFirstFormatIsBroughtUpToDate) {
    // Lays down the first format's table and index by hand at user_version 1, so opening the file
    // takes it through the upgrade.
    Raw(Path(), "CREATE TABLE fills (id INTEGER PRIMARY KEY, read_at INTEGER NOT NULL, "
                "record BLOB NOT NULL, fill_key BLOB NOT NULL UNIQUE, state INTEGER NOT NULL, "
                "bicos_id INTEGER, failure_kind TEXT, failure_message TEXT);"
                "CREATE INDEX fills_unrecorded ON fills (state) WHERE state <> 1;"
                "PRAGMA application_id = 1415006769; PRAGMA user_version = 1;");
    {
        // a fill the first format kept, with a key of its own making
        sqlite3 *db = nullptr;
        // A fill inserted in the first format's way, with a one-byte key and state 0, which the
        // upgraded journal lists as pending.
        sqlite3_open(Path().toUtf8().constData(), &db);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO fills (read_at, record, fill_key, state) "
                           "VALUES (?1, ?2, x'01', 0)",
                           -1, &insert, nullptr);
        const tw::FillBuffer old = Record("01", 500, 10);
        // read_at is stored as milliseconds since the epoch.
        sqlite3_bind_int64(insert, 1, kDay.toMSecsSinceEpoch());
        // SQLITE_TRANSIENT has SQLite take its own copy of the record bytes.
        sqlite3_bind_blob(insert, 2, old.data(), int(old.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    // ExistingOnly opens the file as it is, and the upgraded fill's record comes back byte for
    // byte.
    tw::Journal journal(Path(), tw::Journal::Open::ExistingOnly);
    const auto pending = journal.NextPending();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->record, Record("01", 500, 10));
    const std::vector<tw::CheckedFill> before = journal.CheckedFills({}, {});
    ASSERT_EQ(before.size(), 1u);
    EXPECT_FALSE(before[0].continuity) << "kept before readings were judged";

    // 520 after 500 with 10 L would be a gap, yet it starts the series, because the upgraded fill
    // carries no judged reading.
    const auto next = journal.Take(Record("01", 520, 10), kDay.addSecs(60));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->continuity.kind, tw::ContinuityKind::SeriesStart)
        << "the first fill judged starts the series silently";
    // A user_version above the known format is refused when the file is opened, and the message
    // names that number.
    Raw(Path(), "PRAGMA user_version = 99");
    const auto newer = twtest::Caught<tw::EJournalError>([&] { tw::Journal again(Path()); });
    ASSERT_TRUE(newer) << "opened a journal of a newer format";
    EXPECT_TRUE(newer->message().contains(QStringLiteral("formato 99"))) << newer->what();
}

// Only for measuring the check's cost: the fill is kept, nothing judged, the series untouched.
TEST_F(SeriesTest, AFillTakenUncheckedLeavesTheSeriesAlone) {
    tw::Journal journal(Path());
    ASSERT_TRUE(journal.Take(Record("01", 1000, 10), kDay));
    // 5000 after 1000 would be a gap if it were checked. Unchecked, the series end stays at 1000
    // in memory and in the file, yet the fill is still kept and pending.
    const auto id = journal.TakeUnchecked(Record("01", 5000, 10), kDay.addSecs(60));
    ASSERT_TRUE(id);
    EXPECT_EQ(journal.SeriesOf(QStringLiteral("01"))->reading, 1000);
    EXPECT_FALSE(journal.CheckedFills({}, {}).back().continuity);
    tw::Journal reopened(Path());
    EXPECT_EQ(reopened.SeriesOf(QStringLiteral("01"))->reading, 1000) << "read from the file";
    EXPECT_EQ(journal.PendingCount(), 2);
}

TEST_F(SeriesTest, FillsAreListedByTheTimeTheyWereRead) {
    tw::Journal journal(Path());
    const QDateTime midnight = QDate(2026, 12, 13).startOfDay();
    // The reads straddle the day: one millisecond before midnight, midnight itself, one
    // millisecond before the next midnight, and the next midnight.
    const QDateTime reads[] = {midnight.addMSecs(-1), midnight, midnight.addDays(1).addMSecs(-1),
                               midnight.addDays(1)};
    // Each reading rises by 10 while 20 L are drawn, so every fill after the first is a
    // discrepancy.
    double reading = 1000;
    for (const QDateTime &at : reads) {
        reading += 10;
        ASSERT_TRUE(journal.Take(Record("01", reading, 20), at)) << "20 L each: a surplus each";
    }
    std::vector<qint64> ids;
    // The start bound is inclusive and the end exclusive, so fills 2 and 3 are listed and fill 4,
    // read at the next midnight, is not.
    for (const tw::CheckedFill &f : journal.Discrepancies(midnight, midnight.addDays(1))) {
        ids.push_back(f.id);
    }
    EXPECT_EQ(ids, (std::vector<qint64>{2, 3})) << "from the day's start, up to before the next";
    // A null bound leaves that side open: up to midnight only fill 1, from the next midnight only
    // fill 4.
    EXPECT_EQ(journal.CheckedFills({}, midnight).size(), 1u);
    EXPECT_EQ(journal.CheckedFills(midnight.addDays(1), {}).size(), 1u);
    EXPECT_EQ(journal.Discrepancies({}, {}).size(), 3u) << "the first fill starts its series";
}

} // namespace
