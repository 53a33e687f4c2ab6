/*
 * Tests the poll cycle against a real test database holding the stations of kStations. Each test
 * builds a CycleRig, queues fills in its fake module, and drives the cycle with Timer1Timer,
 * moving the rig's clock where timing matters. It then checks the bicos and log rows, the sequence
 * counter, the log view lines, the error counter label, the error file entries and the journal
 * states. Failure tests change the database or the file system first, or use a fresh database per
 * case, so that one failure cannot affect the next.
 */
#include "CycleFixture.h"
#include "Unwritable.h"
#include "capture/PumpMap.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>

using twtest::Row;

namespace {

// Main station 1 with pump 1 on nozzle "02"; auxiliary station 2 with pumps 3 ("01") and
// 12 ("0A"). Station 1 has two cash days, the later with two shifts.
constexpr const char *kStations =
    "INSERT INTO cad_bomba (bomba, origem, equivalente, idt_produto, data_exc, ativa) VALUES"
    " (1, 1, '02', 1, NULL, 'S'), (3, 2, '01', 1, NULL, 'S'), (12, 2, '0A', 2, NULL, 'S'),"
    " (7, 1, '07', 1, '2026-01-01', 'S');"
    "INSERT INTO caixa (origem, data, turno) VALUES"
    " (1, '2026-12-10', 1), (1, '2026-12-11', 1), (1, '2026-12-11', 2), (2, '2026-12-11', 1)";

// Every test starts with the stations and cash days loaded and the shared connection open; each
// Rig call replaces the previous rig.
class PollCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.Exec(kStations);
        conn.Connect();
    }

    // Station 1 is the main station and 2 the auxiliary one. limparMemo decides whether the view
    // is cleared before each fill.
    twtest::CycleRig &Rig(const QString &limparMemo = QStringLiteral("S")) {
        rig = std::make_unique<twtest::CycleRig>(conn, tw::CycleSettings{1, 2, limparMemo});
        return *rig;
    }
    tw::PollCycle &Cycle(const QString &limparMemo = QStringLiteral("S")) {
        return Rig(limparMemo).Cycle();
    }

    // Each fill has its own totaliser reading, as a pump's fills do.
    static tw::TFillReading Fill(const QString &code, double totaliser = 98765.4321) {
        tw::TFillReading f;
        f.codigo_bico = code;
        f.valor_total = 123550; // 12.355
        f.quantidade = 12.345;
        f.valor_unitario = 54985; // 5.4985
        f.data = twtest::RegionalDateText(QDate(2026, 12, 11));
        f.hora = QStringLiteral("14:05"); // the record holds hours and minutes
        f.texto_bruto = QStringLiteral("B01 12.355 12.345 5.4985");
        f.pulsos = 1234;
        f.encerrante = totaliser;
        return f;
    }

    // Columns come back in a fixed order, so tests index the row by position, for example 6 to 9
    // for the amounts; a missing id gives an empty Row.
    Row BicosRow(int id) {
        auto rows = db.Rows("SELECT id,origem,data,hora,bico,pulsos,valor_unitario,quantidade,"
                            "valor_total,encerrante,data_caixa,turno_caixa FROM bicos WHERE id=" +
                            std::to_string(id));
        return rows.empty() ? Row{} : rows.front();
    }

    // The view formats numbers with the system's decimal separator, so expectations written with
    // '.' are adapted to it.
    QString Num(const char *englishText) const {
        return QString::fromLatin1(englishText).replace(QLatin1Char('.'), point);
    }

    twtest::TestDb db;
    tw::Connection conn{db.Settings()};
    std::unique_ptr<twtest::CycleRig> rig;
    const QChar point = tw::Regional::System().decimalSeparator;
};

TEST_F(PollCycleTest, RecordsAFillWithItsExactRowLogTextAndLines) {
    twtest::CycleRig &r = Rig();
    r.module.queueFill(Fill(QStringLiteral("01")));
    // Timer1Timer returns false once the queue has nothing left to record.
    EXPECT_FALSE(r.Cycle().Timer1Timer()) << "nothing left to record";

    // Nozzle "01" maps to pump 3 of station 2, so origem is 2 and bico is 3. The unit price is
    // kept to three decimals and the other amounts to two, and the cash day and shift come from
    // station 2's row in caixa.
    EXPECT_EQ(BicosRow(1), (Row{"1", "2", "2026-12-11", "14:05:00", "3", "1234", "5.498", "12.34",
                                "12.36", "98765.43", "2026-12-11", "1"}));
    // The last column only checks that data was filled in, since its value is the time of writing.
    const auto log = db.Rows("SELECT envio,usuario,modulo,origem,itens,str_sql,"
                             "data IS NOT NULL FROM log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], (Row{"0", "tankwarden", "tankwarden", "1", "0",
                           "insert into bicos set\r id=1\r ,origem=2\r ,data=\"2026-12-11\"\r "
                           ",hora=\"14:05:00\"\r ,bico=3\r ,pulsos=1234\r ,valor_unitario=5.498\r "
                           ",quantidade=12.34\r ,valor_total=12.36\r ,encerrante=98765.43\r "
                           ",data_caixa=\"2026-12-11\"\r ,turno_caixa=1\r ",
                           "1"}));
    // The first line is empty because each fill's block begins with one. The view shows the raw
    // text and the amounts with all their decimals, and ends with the pump and station the nozzle
    // maps to and a 32-dash rule.
    EXPECT_EQ(
        r.view.lines,
        (QStringList{QString(), QStringLiteral("B01 12.355 12.345 5.4985"),
                     QStringLiteral("Total  : ") + Num("12.355"),
                     QStringLiteral("Volume : ") + Num("12.345"),
                     QStringLiteral("P.Unit : ") + Num("5.4985"), QStringLiteral("Bico   : 01"),
                     QStringLiteral("Data   : ") + Fill({}).data, QStringLiteral("Hora   : 14:05"),
                     QStringLiteral("Enc.L. : ") + Num("98765.4321"), QStringLiteral("Bico1  : 3"),
                     QStringLiteral("Origem1: 2"), QString(32, QLatin1Char('-'))}));
    // Holds the initial text "Erros: 0", while ShowErrorCount writes "Erros : n"; so an unchanged
    // label shows the counter was never updated.
    EXPECT_EQ(r.view.label, QStringLiteral("Erros: 0"));
    EXPECT_TRUE(r.errors.Entries().isEmpty());
    EXPECT_EQ(db.Scalar("SELECT sequencia FROM seq_bicos"), "1");
    EXPECT_EQ(r.States(), "recorded");
    // Nothing is pending after the fill is recorded.
    EXPECT_EQ(r.Cycle().Status().pending, 0);
}

// Amounts as the record carries them, and what the log view and the insert make of them.
struct AmountCase {
    qint64 valorTotal;
    double quantidade;
    qint64 valorUnitario;
    double encerrante;
    const char *totalLine; // log view, English separator
    const char *volumeLine;
    const char *row[4]; // valor_unitario, quantidade, valor_total, encerrante
};

TEST_F(PollCycleTest, FormatsAmountsInTheViewAndTheRow) {
    // Each case is one fill recorded under the next id. For example -40 shows as "-0.004" in the
    // view and rounds to "0.00" in the row, and a volume of 0.00005 shows as "5E-5".
    const AmountCase cases[] = {
        {125000, 0.0001, 54995, 0, "12.5", "0.0001", {"5.500", "0.00", "12.50", "0.00"}},
        {-40, 0.00005, 10000, 1.005, "-0.004", "5E-5", {"1.000", "0.00", "0.00", "1.00"}},
        {-15000, 1.005, 5, 0.5, "-1.5", "1.005", {"0.000", "1.00", "-1.50", "0.50"}},
        {0, 0, 0, 0, "0", "0", {"0.000", "0.00", "0.00", "0.00"}},
    };
    twtest::CycleRig &r = Rig();
    int id = 0;
    for (const auto &c : cases) {
        tw::TFillReading f = Fill(QStringLiteral("02"));
        f.valor_total = c.valorTotal;
        f.quantidade = c.quantidade;
        f.valor_unitario = c.valorUnitario;
        f.encerrante = c.encerrante;
        r.module.queueFill(f);
        r.Cycle().Timer1Timer();
        ++id;
        // With limparMemo "S" the view is cleared for each fill, so it always holds exactly one
        // 12-line block.
        ASSERT_EQ(r.view.lines.size(), 12) << c.totalLine;
        EXPECT_EQ(r.view.lines[2], QStringLiteral("Total  : ") + Num(c.totalLine));
        EXPECT_EQ(r.view.lines[3], QStringLiteral("Volume : ") + Num(c.volumeLine));
        const Row row = BicosRow(id);
        ASSERT_EQ(row.size(), 12u);
        // Only the four amount columns are compared; the other columns match the first test.
        EXPECT_EQ((Row{row[6], row[7], row[8], row[9]}),
                  (Row{c.row[0], c.row[1], c.row[2], c.row[3]}))
            << c.totalLine;
        EXPECT_EQ(row[1], "1") << "pump 1 belongs to the main station";
    }
    EXPECT_EQ(r.view.label, QStringLiteral("Erros: 0"));
}

TEST_F(PollCycleTest, NoFillWaitingTouchesNothing) {
    twtest::CycleRig &r = Rig();
    r.view.lines = QStringList{QStringLiteral("earlier")};
    r.Cycle().Timer1Timer();
    // The module is asked once; with nothing waiting, no number is drawn, and no log row, view
    // line, error entry or journal fill is written.
    EXPECT_EQ(r.module.count(QStringLiteral("LeAbastecimento")), 1);
    EXPECT_EQ(r.view.lines, QStringList{QStringLiteral("earlier")});
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM seq_bicos"), "0");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM log"), "0");
    EXPECT_TRUE(r.errors.Entries().isEmpty());
    // No failure was counted.
    EXPECT_EQ(r.Cycle().errosTry(), 0);
    EXPECT_EQ(r.States(), "");
}

// A failure at each stage of a fill: what the view, the counter, the error file, the database
// and the journal are left with. The block of a fill not recorded ends with a line that says so.
TEST_F(PollCycleTest, AFailureAtEachStageIsCountedFiledShownAndKept) {
    struct Case {
        const char *what;
        const char *arrange; // statements run first, if any
        QString code;
        double volume;
        int lines;            // in the fill's block
        const char *entry;    // the error file's line, up to the raw text
        const char *sequence; // seq_bicos afterwards
        const char *logRows;
        const char *bicosRows; // rows of the fill's pump
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Failures found before the database is touched leave 10 lines in the view. The two refusals
    // by the database leave 12, because the pump and station lines were shown before the insert.
    // Each case still draws sequence number 1.
    const Case cases[] = {
        {"an empty nozzle code", nullptr, QString(), 12.345, 10,
         "EConvertError error raised, with message : '$' is not a valid integer value", "1", "0",
         "0"},
        {"a code that is no number", nullptr, QStringLiteral("1G"), 12.345, 10,
         "EConvertError error raised, with message : '$1G' is not a valid integer value", "1", "0",
         "0"},
        {"a pump beyond the map", nullptr, QStringLiteral("20"), 12.345, 10,
         "ERangeError error raised, with message : Bomba 32 fora do mapa de bombas", "1", "0", "0"},
        {"a volume that is not a number", nullptr, QStringLiteral("01"), nan, 10,
         "EInvalidOp error raised, with message : Invalid floating point operation", "1", "0", "0"},
        {"the copy into log refused", "ALTER TABLE log MODIFY str_sql VARCHAR(20)",
         QStringLiteral("01"), 12.345, 12,
         "EZSQLException error raised, with message : SQL Error: Data too long", "1", "0", "0"},
        {"the insert refused", "INSERT INTO bicos (id, origem, bico) VALUES (1, 9, 3)",
         QStringLiteral("01"), 12.345, 12,
         "EZSQLException error raised, with message : SQL Error: Duplicate entry '1'", "1", "1",
         "1"},
    };
    for (const Case &c : cases) {
        // A fresh database per case keeps the sequence, the log and bicos of one case from
        // affecting the next.
        twtest::TestDb fresh;
        fresh.Exec(kStations);
        if (c.arrange) {
            fresh.Exec(c.arrange);
        }
        tw::Connection freshConn(fresh.Settings());
        freshConn.Connect();
        // The rig uses the default settings, the same stations with the view cleared, and its own
        // journal and error file.
        twtest::CycleRig r(freshConn);
        tw::TFillReading f = Fill(c.code);
        f.quantidade = c.volume;
        f.texto_bruto = QStringLiteral("raw ") + QString::fromLatin1(c.what);
        r.module.queueFill(f);
        r.Cycle().Timer1Timer();

        // The view, error file, counter, database and journal each hold exactly one record of the
        // failure.
        ASSERT_EQ(r.view.lines.size(), c.lines) << c.what;
        const QStringList entries = r.errors.Entries();
        ASSERT_EQ(entries.size(), 1) << c.what;
        const QString entry = QString::fromUtf8(c.entry);
        EXPECT_TRUE(entries[0].startsWith(entry)) << c.what << ": " << entries[0].toStdString();
        EXPECT_TRUE(entries[0].endsWith(QLatin1Char('\r') + f.texto_bruto + QLatin1Char('\r')))
            << c.what << ": the raw fill text closes the line";
        // kind is the entry's first word. message is the text after " : " up to the first carriage
        // return, which the view's last line and the journal fill must both repeat.
        const QString kind = entry.section(QLatin1Char(' '), 0, 0);
        const QString message =
            entries[0].section(QStringLiteral(" : "), 1).section(QLatin1Char('\r'), 0, 0);
        EXPECT_EQ(r.view.lines.last(),
                  QStringLiteral("Não gravado: ") + kind + QStringLiteral(": ") + message)
            << c.what;
        EXPECT_EQ(r.view.label, QStringLiteral("Erros : 1")) << c.what;
        // In the duplicate case, the row counted in bicos is the one the case inserted itself.
        EXPECT_EQ(fresh.Scalar("SELECT sequencia FROM seq_bicos"), c.sequence) << c.what;
        EXPECT_EQ(fresh.Scalar("SELECT COUNT(*) FROM log"), c.logRows) << c.what;
        EXPECT_EQ(fresh.Scalar("SELECT COUNT(*) FROM bicos"), c.bicosRows) << c.what;
        EXPECT_EQ(r.States(), "failed") << c.what;
        const std::vector<tw::JournalFill> kept = r.Journal().Unrecorded();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].failureKind, kind) << c.what;
        EXPECT_EQ(kept[0].failureMessage, message) << c.what;
    }
}

TEST_F(PollCycleTest, AMissingCounterTableFailsAndLeavesNoLockHeld) {
    // Without seq_bicos no id can be drawn, so the fill fails with an SQL error naming the table.
    db.Exec("DROP TABLE seq_bicos");
    twtest::CycleRig &r = Rig();
    r.module.queueFill(Fill(QStringLiteral("01")));
    r.Cycle().Timer1Timer();
    const QStringList entries = r.errors.Entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].startsWith(
        QStringLiteral("EZSQLException error raised, with message : SQL Error: Table ")))
        << entries[0].toStdString();
    // The failure comes before the insert, so the view has the 10-line block.
    EXPECT_EQ(r.view.lines.size(), 10);
    EXPECT_EQ(r.States(), "failed");
    // the connection holds no lock: another table is still usable from it
    EXPECT_EQ(tw::BicoPorEquivalente(conn, QStringLiteral("01"), 1, 2), 3);
}

TEST_F(PollCycleTest, ARefusedFillNeverHoldsUpTheNextAndCanBeResent) {
    // Taking id 1 makes the first fill's insert fail. The second fill then gets id 2, showing that
    // a failed fill does not block the queue.
    db.Exec("INSERT INTO bicos (id, origem, bico) VALUES (1, 9, 9)");
    twtest::CycleRig &r = Rig(QStringLiteral("N"));
    r.module.queueFill(Fill(QStringLiteral("01"), 100));
    r.module.queueFill(Fill(QStringLiteral("01"), 112.5));
    r.Cycle().Timer1Timer();
    r.Cycle().Timer1Timer();
    EXPECT_EQ(r.States(), "failed,recorded");
    EXPECT_EQ(db.Scalar("SELECT encerrante FROM bicos WHERE id=2"), "112.50");

    // a maintenance command puts it back; the running cycle takes it up within a few seconds
    EXPECT_EQ(r.Journal().ResendFailed(), 1);
    // Moves the clock 500 ms per cycle for kMaintenanceEvery cycles, enough for the maintenance
    // pass to pick up the fill put back by ResendFailed; that fill is recorded as id 3.
    for (int cycle = 0; cycle < tw::PollCycle::kMaintenanceEvery; ++cycle) {
        r.now = r.now.addMSecs(500);
        r.Cycle().Timer1Timer();
    }
    EXPECT_EQ(r.States(), "recorded,recorded");
    EXPECT_EQ(db.Scalar("SELECT encerrante FROM bicos WHERE id=3"), "100.00");
    // The resent fill's success does not reduce the count of the earlier failure.
    EXPECT_EQ(r.Cycle().errosTry(), 1);
}

TEST_F(PollCycleTest, AFillServedAgainIsRecordedOnce) {
    twtest::CycleRig &r = Rig(QStringLiteral("N"));
    r.module.queueFill(Fill(QStringLiteral("01")));
    r.module.queueFill(Fill(QStringLiteral("01")));
    r.Cycle().Timer1Timer();
    r.Cycle().Timer1Timer();
    // The module serves the same fill twice, with equal totalisers; the second copy gets no row
    // and no view block.
    EXPECT_EQ(r.module.count(QStringLiteral("LeAbastecimento")), 2);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM bicos"), "1");
    EXPECT_EQ(r.view.lines.size(), 12) << "shown once";
    EXPECT_EQ(r.States(), "recorded");
}

// A run that ended after the insert but before the journal said so (a power cut takes the
// unsynced mark): the next run finds the fill in bicos and does not insert it again.
TEST_F(PollCycleTest, AFillAnEarlierRunRecordedIsFoundNotInsertedAgain) {
    twtest::CycleRig &r = Rig();
    r.module.queueFill(Fill(QStringLiteral("01")));
    r.Cycle().Timer1Timer();
    ASSERT_EQ(r.States(), "recorded");
    {
        sqlite3 *raw = nullptr;
        sqlite3_open(r.JournalPath().toUtf8().constData(), &raw);
        // Puts every fill back to state 0 with no bicos id, as if the mark that it was recorded
        // had been lost.
        sqlite3_exec(raw, "UPDATE fills SET state = 0, bicos_id = NULL", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    r.Restart();
    r.view.lines.clear();
    r.Cycle().Timer1Timer();
    EXPECT_EQ(r.States(), "recorded");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM bicos"), "1");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM log"), "1");
    EXPECT_EQ(db.Scalar("SELECT sequencia FROM seq_bicos"), "1") << "no number drawn for it";
    // Lines from the tenth on show the pump and station found for the existing row, and the block
    // closes normally.
    EXPECT_EQ(r.view.lines.mid(9),
              (QStringList{QStringLiteral("Bico1  : 3"), QStringLiteral("Origem1: 2"),
                           QString(32, QLatin1Char('-'))}));
    tw::Journal journal = r.Journal();
    EXPECT_TRUE(journal.Unrecorded().empty());
}

TEST_F(PollCycleTest, UnparsableDateAndTimeFallBackToWhenTheFillWasRead) {
    tw::TFillReading f = Fill(QStringLiteral("01"));
    f.data = QStringLiteral("31/31/31x");
    f.hora = QStringLiteral("25h");
    twtest::CycleRig &r = Rig();
    r.module.queueFill(f);
    r.Cycle().Timer1Timer();
    const Row row = BicosRow(1);
    ASSERT_EQ(row.size(), 12u);
    // The fill's date and time come from the rig's now, which is FixedNow.
    EXPECT_EQ(row[2], "2026-12-12");
    EXPECT_EQ(row[3], "10:20:30");
    EXPECT_EQ(row[10], "2026-12-11") << "the cash day still comes from caixa";
    EXPECT_EQ(r.view.lines[6], QStringLiteral("Data   : 31/31/31x")) << "shown as received";
    EXPECT_EQ(r.Cycle().errosTry(), 0);
}

TEST_F(PollCycleTest, LogViewIsClearedOnlyForExactlyS) {
    for (const QString &mode : {QStringLiteral("S"), QStringLiteral("s"), QStringLiteral("N")}) {
        twtest::CycleRig &r = Rig(mode);
        r.module.queueFill(Fill(QStringLiteral("01"), 1));
        r.module.queueFill(Fill(QStringLiteral("01"), 2));
        r.Cycle().Timer1Timer();
        r.Cycle().Timer1Timer();
        // Only an upper-case "S" clears the view; "s" and "N" both keep both 12-line blocks.
        EXPECT_EQ(r.view.lines.size(), mode == QLatin1String("S") ? 12 : 24) << mode.toStdString();
        // Each fill's block starts with an empty line, whether or not the view was cleared.
        EXPECT_TRUE(r.view.lines.front().isEmpty());
    }
}

TEST_F(PollCycleTest, RecordedFillsOlderThanTheSettingLeaveTheJournal) {
    twtest::CycleRig &r = Rig();
    {
        tw::Journal journal = r.Journal();
        // Writes two recorded fills directly, dated just over and just under the retention
        // setting, before the cycle first opens the journal.
        ASSERT_TRUE(
            journal.Take(tw::EncodeFillReading(Fill(QStringLiteral("01"), 1)), r.now.addDays(-91)));
        journal.MarkRecorded(1, 77);
        ASSERT_TRUE(
            journal.Take(tw::EncodeFillReading(Fill(QStringLiteral("01"), 2)), r.now.addDays(-89)));
        journal.MarkRecorded(2, 78);
    }
    r.Cycle().Timer1Timer();
    // One Timer1Timer is enough for the pruning to run.
    EXPECT_EQ(r.States(), "recorded") << "the fill of 91 days ago is gone, that of 89 stays";
}

// The error file cannot be written while the server refuses fills: nothing is lost, the
// panel says why nothing is filed, and polling goes on.
TEST_F(PollCycleTest, AnUnwritableErrorFileLosesNoFill) {
    twtest::CycleRig &r = Rig();
    // A folder at the error file's path stops the file being written.
    ASSERT_TRUE(QDir().mkpath(r.errors.Path())) << "a folder in the error file's place";
    // With bicos renamed, the insert fails and the fill is marked failed.
    db.Exec("RENAME TABLE bicos TO bicos_off");
    r.module.queueFill(Fill(QStringLiteral("01"), 1));
    r.Cycle().Timer1Timer();
    EXPECT_EQ(r.States(), "failed");
    // The status reports why the failure could not be filed, yet the error is still counted.
    EXPECT_FALSE(r.Cycle().Status().errorFileProblem.isEmpty());
    EXPECT_EQ(r.Cycle().errosTry(), 1);

    db.Exec("RENAME TABLE bicos_off TO bicos");
    ASSERT_TRUE(QDir(r.errors.Path()).removeRecursively());
    // ResendFailed puts back the one failed fill; after the maintenance cycles it is recorded
    // alongside the new one, making two rows.
    ASSERT_EQ(r.Journal().ResendFailed(), 1);
    r.module.queueFill(Fill(QStringLiteral("01"), 2));
    for (int cycle = 0; cycle < tw::PollCycle::kMaintenanceEvery; ++cycle) {
        r.now = r.now.addMSecs(500);
        r.Cycle().Timer1Timer();
    }
    EXPECT_EQ(r.States(), "recorded,recorded");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM bicos"), "2");
}

// A journal that cannot be opened: no fill is taken until it can, and the reason is filed
// once and shown.
TEST_F(PollCycleTest, NoFillIsTakenWithoutAJournalToKeepIt) {
    twtest::CycleRig &r = Rig();
    // A folder at the journal's path keeps the journal from opening.
    ASSERT_TRUE(QDir().mkpath(r.JournalPath())) << "a folder in the journal's place";
    r.module.queueFill(Fill(QStringLiteral("01")));
    for (int i = 0; i < 3; ++i) {
        r.Cycle().Timer1Timer();
        r.now = r.now.addSecs(6);
    }
    // Across three attempts six seconds apart the module is never asked for a fill, because
    // nothing could keep it.
    EXPECT_EQ(r.module.count(QStringLiteral("LeAbastecimento")), 0);
    EXPECT_TRUE(r.Cycle().Status().notTaking.contains(r.JournalPath()))
        << r.Cycle().Status().notTaking.toStdString();
    const QStringList entries = r.errors.Entries();
    // One entry and one counted error for all three attempts.
    ASSERT_EQ(entries.size(), 1) << "filed once, not once per attempt";
    EXPECT_TRUE(
        entries[0].startsWith(QStringLiteral("EJournalError error raised, with message : ")))
        << entries[0].toStdString();
    EXPECT_EQ(r.Cycle().errosTry(), 1);

    ASSERT_TRUE(QDir(r.JournalPath()).removeRecursively());
    // Once the folder is removed, one cycle opens the journal, takes the fill and records it, and
    // the error file gains a line saying the journal records again.
    r.Cycle().Timer1Timer();
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM bicos"), "1");
    EXPECT_TRUE(r.Cycle().Status().notTaking.isEmpty());
    EXPECT_EQ(r.errors.Entries().value(1),
              QStringLiteral("O diário de abastecimentos voltou a gravar.\r"));
}

// The journal stops taking writes with a fill in hand: the fill is held, not shown or
// recorded, no further fill is asked for, and it is kept and recorded once writes work again.
TEST_F(PollCycleTest, AFillTheJournalCannotKeepIsHeldAndNoOtherIsTaken) {
    twtest::CycleRig &r = Rig();
    // With no fill queued, this first cycle only opens the journal and asks the module once.
    r.Cycle().Timer1Timer(); // opens the journal
    r.module.queueFill(Fill(QStringLiteral("01"), 1));
    r.module.queueFill(Fill(QStringLiteral("01"), 2));
    {
        // The journal's write-ahead file is made unwritable for this scope; the test is skipped
        // when the platform does not allow it.
        twtest::Unwritable full(r.JournalPath() + QStringLiteral("-wal"));
        if (!full.applied()) {
            GTEST_SKIP() << full.reason().toStdString();
        }
        for (int i = 0; i < 3; ++i) {
            r.Cycle().Timer1Timer();
            r.now = r.now.addSecs(6);
        }
        // The second request takes the first fill; after that the cycle holds it and asks for no
        // more.
        EXPECT_EQ(r.module.count(QStringLiteral("LeAbastecimento")), 2) << "one fill in hand";
        EXPECT_TRUE(r.view.lines.isEmpty()) << "not shown before it is kept";
        EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM seq_bicos"), "0");
        const QStringList entries = r.errors.Entries();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_TRUE(entries[0].startsWith(QStringLiteral("EJournalError")));
        EXPECT_TRUE(entries[0].endsWith(QStringLiteral("\rB01 12.355 12.345 5.4985\r")))
            << "the raw fill text, so the fill is never only in memory";
        EXPECT_FALSE(r.Cycle().Status().notTaking.isEmpty());
    }
    // With writes working again, two cycles keep and record the held fill, then take and record
    // the second, in totaliser order.
    r.Cycle().Timer1Timer();
    r.Cycle().Timer1Timer();
    EXPECT_EQ(r.States(), "recorded,recorded");
    EXPECT_EQ(db.Rows("SELECT encerrante FROM bicos ORDER BY id"),
              (std::vector<Row>{{"1.00"}, {"2.00"}}));
}

} // namespace
