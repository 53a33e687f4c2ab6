/*
 * Tests how the journal keeps raw fill records in an SQLite file. It takes a record with its read
 * time, hands out pending fills in id order, refuses a fill equal to one already kept, marks fills
 * recorded, failed or without a cash day, prunes old recorded fills, resends failed ones, and
 * notices writes made by another Journal on the same file. A helper reads the file through SQLite
 * directly to check what the journal left there. The last tests cover files the journal must
 * refuse, a damaged file left untouched, and failed writes that lose no fill already kept.
 */
#include "Caught.h"
#include "QtPrinters.h"
#include "Unwritable.h"
#include "journal/Journal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

// Carries milliseconds, so comparing readAt after reopening shows they are kept.
const QDateTime kRead(QDate(2026, 12, 13), QTime(10, 20, 30, 123));

// Every field but the totaliser is fixed, so records built for different totalisers differ only
// there.
tw::TFillReading Fill(double totaliser) {
    tw::TFillReading f;
    f.codigo_bico = QStringLiteral("01");
    f.valor_total = 456700;
    f.quantidade = 8.123;
    f.valor_unitario = 56220;
    f.data = QStringLiteral("12/03/2024");
    f.hora = QStringLiteral("14:05");
    f.texto_bruto = QStringLiteral("01 45.67 8.123");
    f.pulsos = 812;
    f.encerrante = totaliser;
    return f;
}

tw::FillBuffer Record(double totaliser) {
    return tw::EncodeFillReading(Fill(totaliser));
}

// A statement on the journal file through SQLite itself, beside the code under test.
std::string Raw(const QString &path, const char *sql) {
    // Returns the first column of the last row the statement produced, "NULL" for a null value, or
    // an empty string when no row came back.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    nullptr);
    std::string result;
    sqlite3_exec(
        db, sql,
        [](void *out, int, char **values, char **) {
            *static_cast<std::string *>(out) = values[0] ? values[0] : "NULL";
            return 0;
        },
        &result, nullptr);
    sqlite3_close(db);
    return result;
}

// Each test gets its own temporary folder, removed with the fixture.
class JournalTest : public ::testing::Test {
protected:
    QString Path() const { return dir.filePath(QStringLiteral("diario.sqlite")); }
    QTemporaryDir dir;
};

TEST_F(JournalTest, KeepsTheRecordAsReadAndGivesPendingFillsInOrder) {
    {
        tw::Journal journal(Path());
        // Ids start at 1 and follow the order of takes.
        EXPECT_EQ(journal.Take(Record(100), kRead)->id, 1);
        EXPECT_EQ(journal.Take(Record(108.123), kRead.addSecs(60))->id, 2);
    }
    // everything survives closing; the file is in WAL mode
    EXPECT_EQ(Raw(Path(), "PRAGMA journal_mode"), "wal");
    tw::Journal journal(Path(), tw::Journal::Open::ExistingOnly);
    EXPECT_EQ(journal.PendingCount(), 2);
    // With no argument NextPending gives the lowest pending fill. Given an id, it gives the next
    // pending fill after that id, and nothing after the last one.
    const auto first = journal.NextPending();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(first->record, Record(100)) << "all 144 bytes as read";
    EXPECT_EQ(first->readAt, kRead);
    EXPECT_EQ(first->state, tw::FillState::Pending);
    const auto second = journal.NextPending(first->id);
    ASSERT_TRUE(second);
    // The totaliser decodes to the exact double that was taken.
    EXPECT_EQ(tw::DecodeFillReading(second->record).encerrante, 108.123);
    EXPECT_FALSE(journal.NextPending(second->id));
}

// A concentrator serves the last fill again when the program died before acknowledging it.
TEST_F(JournalTest, AFillEqualToOneKeptIsNotKeptTwice) {
    // A fill counts as the same when nozzle, totaliser, total amount, date and time all match; the
    // raw text and the pulse count are not compared.
    struct Case {
        const char *what;
        void (*change)(tw::TFillReading &);
        bool kept;
    };
    const Case cases[] = {
        {"the same fill", [](tw::TFillReading &) {}, false},
        {"another raw text and pulse count",
         [](tw::TFillReading &f) {
             f.texto_bruto = QStringLiteral("other");
             f.pulsos = 1;
         },
         false},
        {"another nozzle", [](tw::TFillReading &f) { f.codigo_bico = QStringLiteral("02"); }, true},
        {"another totaliser", [](tw::TFillReading &f) { f.encerrante += 0.001; }, true},
        {"another amount", [](tw::TFillReading &f) { f.valor_total += 1; }, true},
        {"another date", [](tw::TFillReading &f) { f.data = QStringLiteral("13/03/2024"); }, true},
        {"another time", [](tw::TFillReading &f) { f.hora = QStringLiteral("14:06"); }, true},
    };
    tw::Journal journal(Path());
    // Each case is compared with this one kept fill. The five variants that are kept stay as well,
    // so six fills are pending at the end.
    ASSERT_TRUE(journal.Take(Record(100), kRead));
    for (const Case &c : cases) {
        tw::TFillReading f = Fill(100);
        c.change(f);
        const auto id = journal.Take(tw::EncodeFillReading(f), kRead);
        EXPECT_EQ(id.has_value(), c.kept) << c.what;
    }
    EXPECT_EQ(journal.PendingCount(), 6);
}

TEST_F(JournalTest, StatesAreListedResentAndPruned) {
    tw::Journal journal(Path());
    const QDateTime old = kRead.addDays(-100);
    for (int i = 0; i < 5; ++i) {
        // Fills 1 and 2 are read 100 days back, fills 3 to 5 at kRead.
        ASSERT_TRUE(journal.Take(Record(100 + i), i < 2 ? old : kRead));
    }
    journal.MarkRecorded(1, 41); // old, recorded: pruned
    journal.MarkFailed(2, QStringLiteral("EZSQLException"), QStringLiteral("SQL Error: denied"));
    journal.MarkRecorded(3, 43); // recent, recorded: kept
    journal.MarkNoCashDay(4, QStringLiteral("nenhum dia de caixa para a origem 2"));

    std::vector<std::pair<qint64, tw::FillState>> listed;
    // Unrecorded lists every fill not yet recorded, in id order and whatever its state.
    // PendingCount counts only the Pending state, here fill 5.
    for (const tw::JournalFill &f : journal.Unrecorded()) {
        listed.emplace_back(f.id, f.state);
    }
    EXPECT_EQ(listed, (std::vector<std::pair<qint64, tw::FillState>>{{2, tw::FillState::Failed},
                                                                     {4, tw::FillState::NoCashDay},
                                                                     {5, tw::FillState::Pending}}));
    EXPECT_EQ(journal.Unrecorded().front().failureMessage, QStringLiteral("SQL Error: denied"));
    EXPECT_EQ(journal.PendingCount(), 1);

    // The limit is 90 days before kRead; fill 3 stays, with its bicos id, because it is recent.
    EXPECT_EQ(journal.PruneRecorded(kRead.addDays(-90)), 1);
    EXPECT_EQ(Raw(Path(), "SELECT group_concat(id) FROM (SELECT id FROM fills ORDER BY id)"),
              "2,3,4,5")
        << "only recorded fills older than the limit go; a failed one never does";
    EXPECT_EQ(Raw(Path(), "SELECT bicos_id FROM fills WHERE id = 3"), "43");

    // Fill 2 (Failed) and fill 4 (NoCashDay) both go back to pending with their failure message
    // cleared, so a second call finds nothing to resend.
    EXPECT_EQ(journal.ResendFailed(), 2);
    EXPECT_EQ(journal.PendingIds(), (std::vector<qint64>{2, 4, 5}));
    EXPECT_TRUE(journal.Unrecorded().front().failureMessage.isEmpty());
    EXPECT_EQ(journal.ResendFailed(), 0);
}

// Fill numbers only grow: one handed out after a fill was kept is above the highest recorded
// then, which is where a lost answer's insert can be looked for.
TEST_F(JournalTest, EachFillKeepsTheHighestNumberRecordedBeforeIt) {
    {
        // Fill 1 is recorded as 41 and then fill 2 as 40.
        tw::Journal journal(Path());
        ASSERT_TRUE(journal.Take(Record(1), kRead));
        journal.MarkRecorded(1, 41);
        ASSERT_TRUE(journal.Take(Record(2), kRead));
        journal.MarkRecorded(2, 40); // a lower number recorded later does not lower it
        ASSERT_TRUE(journal.Take(Record(3), kRead));
    }
    tw::Journal reopened(Path());
    // Fill 3 is taken after both marks and fill 4 after reopening. Both keep 41, so the highest
    // number survives both the lower later mark and the reopening.
    ASSERT_TRUE(reopened.Take(Record(4), kRead));
    std::vector<qint64> floors;
    // The walk covers pending fills only, which are fills 3 and 4.
    for (auto f = reopened.NextPending(); f; f = reopened.NextPending(f->id)) {
        floors.push_back(f->bicosFloor);
    }
    EXPECT_EQ(floors, (std::vector<qint64>{41, 41})) << "also across a reopening";
}

TEST_F(JournalTest, AnotherProcessResendingIsNoticed) {
    tw::Journal running(Path());
    ASSERT_TRUE(running.Take(Record(1), kRead));
    running.MarkFailed(1, QStringLiteral("EConvertError"), QStringLiteral("bad"));
    EXPECT_FALSE(running.ChangedElsewhere()) << "the first call only takes the baseline";
    EXPECT_FALSE(running.ChangedElsewhere()) << "its own writes do not count";
    // A second Journal on the same file, which plays the other process.
    tw::Journal command(Path(), tw::Journal::Open::ExistingOnly);
    EXPECT_EQ(command.ResendFailed(), 1);
    // The other connection's resend is noticed, and running's pending count shows it without
    // reopening.
    EXPECT_TRUE(running.ChangedElsewhere());
    EXPECT_EQ(running.PendingCount(), 1);
}

// Files the journal must refuse, each with a message naming the file.
TEST_F(JournalTest, RefusesFilesItCannotKeepFillsIn) {
    struct Case {
        const char *what;
        void (*arrange)(const QString &path);
        tw::Journal::Open open;
        const char *messagePart;
    };
    const Case cases[] = {
        {"text in its place",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, 'x'));
         },
         tw::Journal::Open::CreateIfMissing, "file is not a database"},
        {"another program's database",
         [](const QString &p) { Raw(p, "CREATE TABLE t (a); INSERT INTO t VALUES (1)"); },
         tw::Journal::Open::CreateIfMissing, "não é um diário de abastecimentos"},
        {"a missing file for a maintenance command", [](const QString &) {},
         tw::Journal::Open::ExistingOnly, "não existe"},
        {"a folder that does not exist", nullptr, tw::Journal::Open::CreateIfMissing,
         "unable to open"},
    };
    // Each case gets a fresh folder. The case with no arrange points into a subfolder that is
    // never created.
    for (const Case &c : cases) {
        QTemporaryDir here;
        const QString path = c.arrange ? here.filePath(QStringLiteral("diario.sqlite"))
                                       : here.filePath(QStringLiteral("gone/diario.sqlite"));
        if (c.arrange) {
            c.arrange(path);
        }
        const auto e = twtest::Caught<tw::EJournalError>([&] { tw::Journal j(path, c.open); });
        ASSERT_TRUE(e) << c.what << ": opened";
        EXPECT_TRUE(e->message().contains(QString::fromUtf8(c.messagePart)))
            << c.what << ": " << e->what();
        // Each message must also name the path.
        EXPECT_TRUE(e->message().contains(path)) << c.what << ": " << e->what();
        // A refused ExistingOnly open must leave no file behind.
        if (c.open == tw::Journal::Open::ExistingOnly) {
            EXPECT_FALSE(QFile::exists(path)) << "a listing never creates a journal";
        }
    }
}

TEST_F(JournalTest, ADamagedJournalIsRefusedAndLeftAsItIs) {
    {
        tw::Journal journal(Path());
        // Enough takes to grow the file past four pages of 4096 bytes, so the page overwritten
        // below holds table data.
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(journal.Take(Record(i), kRead));
        }
    }
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    ASSERT_GT(size, 4 * 4096);
    f.seek(2 * 4096); // a page of the table, past the header and the schema
    f.write(QByteArray(4096, '\xA5'));
    f.close();
    // Opening must throw, and afterwards the file keeps its size.
    const auto e = twtest::Caught<tw::EJournalError>([&] { tw::Journal j(Path()); });
    ASSERT_TRUE(e) << "opened a damaged journal";
    EXPECT_EQ(QFile(Path()).size(), size) << "the file is kept for whoever can rescue it";
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenFailsToTakeAndLosesNothingKept) {
    tw::Journal journal(Path());
    ASSERT_TRUE(journal.Take(Record(1), kRead));
    {
        // The write-ahead file is made unwritable while the journal is open; the test is skipped
        // where that cannot be arranged.
        twtest::Unwritable readOnly(Path() + QStringLiteral("-wal"));
        if (!readOnly.applied()) {
            GTEST_SKIP() << readOnly.reason().toStdString();
        }
        const auto e = twtest::Caught<tw::EJournalError>([&] { journal.Take(Record(2), kRead); });
        ASSERT_TRUE(e) << "a fill was reported kept in a journal that cannot be written";
        EXPECT_TRUE(e->message().contains(Path())) << e->what();
    }
    // Only fill 1 is pending, so the failed take left nothing behind.
    EXPECT_EQ(journal.PendingIds(), (std::vector<qint64>{1}));
    // Once the guard's scope ends, the write-ahead file can be written again.
    EXPECT_TRUE(journal.Take(Record(2), kRead)) << "taken once the disk takes writes again";

    // A journal file that cannot be written is refused when it is opened.
    twtest::Unwritable readOnly(Path());
    ASSERT_TRUE(readOnly.applied()) << readOnly.reason().toStdString();
    const auto e = twtest::Caught<tw::EJournalError>([&] { tw::Journal again(Path()); });
    ASSERT_TRUE(e) << "opened a journal that cannot be written";
}

} // namespace
