/*
 * Tests for the journal command-line commands. Each test fills a journal in a temporary directory
 * through tw::Journal and marks some fills as failed, recorded or without a cash day. It then runs
 * ListJournal or ResendFailedFills with stdout and stderr redirected into temporary files. The
 * printed text, the return code, and whether the journal file exists are compared with what the
 * operator should see.
 */
#include "app/JournalCommands.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// What a command printed on one stream.
class Captured {
public:
    // tmpfile is removed once it is closed, and fclose is the deleter, so nothing is left on disk
    // after the test.
    Captured()
        : file_(std::tmpfile(), &std::fclose) {}
    std::FILE *get() const { return file_.get(); }
    QString Text() const {
        // The flush makes buffered writes visible. The rewind means every call to Text reads
        // everything written so far, from the start.
        std::fflush(file_.get());
        std::rewind(file_.get());
        QByteArray bytes;
        char buffer[512];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file_.get())) {
            bytes.append(buffer, qsizetype(n));
        }
        return QString::fromLocal8Bit(bytes);
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file_;
};

// Date and time are fixed, so only nozzle, amount, volume and totaliser vary between records. The
// amount 456700 lists as 45.67, and 605000 as 60.5.
tw::FillBuffer Record(const char *nozzle, qint64 amount, double volume, double totaliser) {
    tw::TFillReading f;
    f.codigo_bico = QString::fromLatin1(nozzle);
    f.valor_total = amount;
    f.quantidade = volume;
    f.encerrante = totaliser;
    f.data = QStringLiteral("13/12/2026");
    f.hora = QStringLiteral("10:20");
    return tw::EncodeFillReading(f);
}

class JournalCommands : public ::testing::Test {
protected:
    QString Path() const { return dir.filePath(QStringLiteral("diario.sqlite")); }
    QTemporaryDir dir;
    Captured out, err;
};

TEST_F(JournalCommands, ListsEveryFillNotRecordedOneLineEach) {
    {
        tw::Journal journal(Path());
        const QDateTime read(QDate(2026, 12, 13), QTime(10, 20, 31));
        // Take hands out ids 1 to 4 in this order, and the Mark calls below refer to those ids.
        ASSERT_TRUE(journal.Take(Record("01", 456700, 8.123, 1234.5), read));
        ASSERT_TRUE(journal.Take(Record("05", 605000, 10.291, 2010.291), read.addSecs(31)));
        ASSERT_TRUE(journal.Take(Record("02", 100000, 2, 99), read.addSecs(40)));
        ASSERT_TRUE(journal.Take(Record("03", 200000, 4, 77), read.addSecs(50)));
        journal.MarkFailed(2, QStringLiteral("EZSQLException"),
                           QStringLiteral("SQL Error: Table 'posto.bicos' doesn't exist"));
        journal.MarkRecorded(3, 12);
        journal.MarkNoCashDay(4, QStringLiteral("nenhum dia de caixa para a origem 2"));
    }
    EXPECT_EQ(tw::ListJournal(Path(), out.get(), err.get()), 0);
    // Times are 10:20:31, then +31 s gives 10:21:02, +40 s gives 10:21:11 and +50 s gives
    // 10:21:21. All share this prefix.
    const QString readDay = QStringLiteral("2026-12-13 10:2");
    // Fill 3, on nozzle 02, was recorded and is missing from the list. Pending, failed and
    // no-cash-day fills each print one line with their state.
    EXPECT_EQ(out.Text().split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{
                  readDay + QStringLiteral("0:31  nozzle 01  amount 45.67  volume 8.123  "
                                           "totaliser 1234.5  pending"),
                  readDay + QStringLiteral("1:02  nozzle 05  amount 60.5  volume 10.291  "
                                           "totaliser 2010.291  failed: EZSQLException: SQL "
                                           "Error: Table 'posto.bicos' doesn't exist"),
                  readDay + QStringLiteral("1:21  nozzle 03  amount 20  volume 4  totaliser 77  "
                                           "no cash day: nenhum dia de caixa para a origem 2")}));
    EXPECT_TRUE(err.Text().isEmpty());
}

TEST_F(JournalCommands, ResendingReturnsFailedFillsAndSaysHowMany) {
    {
        tw::Journal journal(Path());
        ASSERT_TRUE(journal.Take(Record("01", 1, 1, 1), QDateTime::currentDateTime()));
        journal.MarkFailed(1, QStringLiteral("ERangeError"), QStringLiteral("fora do mapa"));
    }
    EXPECT_EQ(tw::ResendFailedFills(Path(), out.get(), err.get()), 0);
    EXPECT_TRUE(out.Text().startsWith(QStringLiteral("1 fill(s) returned to pending")))
        << qPrintable(out.Text());
    // The failed fill is pending again under its old id, and the list now ends with that state.
    EXPECT_EQ(tw::Journal(Path()).PendingIds(), std::vector<qint64>{1});

    Captured again;
    ASSERT_EQ(tw::ListJournal(Path(), again.get(), err.get()), 0);
    EXPECT_TRUE(again.Text().endsWith(QStringLiteral("pending\n"))) << qPrintable(again.Text());
}

TEST_F(JournalCommands, AMissingJournalIsSaidAndNotCreated) {
    // A missing journal makes both commands return 1 and print an error, not an empty list.
    EXPECT_EQ(tw::ListJournal(Path(), out.get(), err.get()), 1);
    EXPECT_EQ(tw::ResendFailedFills(Path(), out.get(), err.get()), 1);
    EXPECT_TRUE(err.Text().startsWith(QStringLiteral("tankwarden: O diário de abastecimentos ")))
        << qPrintable(err.Text());
    EXPECT_TRUE(out.Text().isEmpty());
    // Reading must not create the file, or a mistyped path would leave an empty journal behind.
    EXPECT_FALSE(QFile::exists(Path()));
}

} // namespace
