// The gap listing and the day's report, from a journal on a real file, with the product names
// from a real database and without one.
#include "QtPrinters.h"
#include "TestDb.h"
#include "app/JournalCommands.h"
#include "store/Regional.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// Nozzles 01 and 03 sell petrol, 02 ethanol, 04 diesel; 03 belongs to the auxiliary station.
constexpr const char *kStations =
    "INSERT INTO cad_produto (idt, descricao) VALUES (1, 'Gasolina Comum'),"
    " (2, 'Etanol Hidratado'), (3, 'Óleo Diesel S-10, \"Aditivado\"');"
    "INSERT INTO cad_bomba (bomba, origem, equivalente, idt_produto, data_exc, ativa) VALUES"
    " (1, 1, '01', 1, NULL, 'S'), (2, 1, '02', 2, NULL, 'S'), (3, 2, '03', 1, NULL, 'S'),"
    " (4, 1, '04', 3, NULL, 'S'), (5, 1, '04', 2, '2025-01-01', 'S')";

// Builds a reading time in December 2026 on the given day, parsing the time text as hours, minutes
// and seconds, so "00:00:01" on day 14 falls one second into the day after the reported one.
QDateTime At(int day, const char *time) {
    return QDateTime(QDate(2026, 12, day), QTime::fromString(QString::fromLatin1(time)));
}

// Exit status of a command plus each of its two streams, split into lines.
struct Output {
    int status = 0;
    QStringList out;
    QStringList err;
};

// What a command prints on its two streams, line by line.
Output Captured(const std::function<int(std::FILE *, std::FILE *)> &command) {
    // Both streams are anonymous temporary files, so the command writes through plain FILE
    // pointers and the text is read back afterwards.
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    Output o;
    o.status = command(out, err);
    // Each pair couples a stream with the list it fills; the list is reached through a pointer, so
    // filling it reaches the Output that is returned.
    for (auto [file, lines] : {std::pair{out, &o.out}, std::pair{err, &o.err}}) {
        std::fflush(file);
        std::rewind(file);
        QByteArray bytes;
        char buffer[4096];
        // Reads in 4096-byte chunks until fread returns 0, after the flush and rewind above made
        // the written text readable from the start.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            bytes.append(buffer, qsizetype(n));
        }
        std::fclose(file);
        *lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'));
        // Output ending in a newline leaves an empty last piece after the split; dropping it keeps
        // one entry per printed line.
        if (lines->last().isEmpty()) {
            lines->removeLast();
        }
    }
    return o;
}

// Each test gets its own database with the stations of kStations and a journal file in a fresh
// temporary directory, filled in SetUp.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.Exec(kStations);
        // The journal file is created in this test's temporary directory, so no test sees
        // another's fills.
        tw::Journal journal(JournalPath());
        // nozzle, reading, volume, when read, recorded
        const struct {
            const char *nozzle;
            double reading;
            double volume;
            QDateTime readAt;
            bool recorded;
        } fills[] = {
            {"01", 1000.25, 10, At(12, "22:00:00"), true},      // the evening before
            {"01", 1010.25, 10, At(13, "08:00:00"), true},      // opens the day at 1000.25
            {"03", 300.75, 5, At(13, "08:15:00"), true},        // its first fill: opens at 295.75
            {"02", 5000.5, 20, At(13, "08:30:00"), true},       // its first fill
            {"03", 305.75, 5, At(13, "08:45:00"), true},        //
            {"01", 1032.595, 10.125, At(13, "09:00:00"), true}, // 12.22 L unaccounted
            {"02", 12.5, 12.5, At(13, "09:30:00"), true},       // a new totaliser
            {"01", 1042.595, 10, At(13, "10:00:00"), false},    // not recorded yet
            {"04", 700.5, 7.5, At(13, "11:00:00"), true},       //
            {"02", 25, 12.5, At(13, "23:59:59"), true},         //
            {"01", 1050, 10, At(14, "00:00:01"), true},         // the next day: 2.595 L too many
        };
        // Each fill is encoded, taken into the journal at its reading time and, unless flagged
        // otherwise, marked recorded. Only the 10:00 fill on nozzle 01 stays unrecorded, and the
        // report's note counts it.
        for (const auto &f : fills) {
            tw::TFillReading r;
            r.codigo_bico = QString::fromLatin1(f.nozzle);
            r.quantidade = f.volume;
            r.encerrante = f.reading;
            // The encoded reading keeps only hours and minutes; the full time, seconds included,
            // goes to Take as a separate argument.
            r.hora = f.readAt.toString(QStringLiteral("HH:mm"));
            // ASSERT_TRUE inside SetUp stops SetUp at the first fill the journal refuses, so later
            // checks don't run on a partial journal.
            const auto intake = journal.Take(tw::EncodeFillReading(r), f.readAt);
            ASSERT_TRUE(intake);
            if (f.recorded) {
                // The second argument is the journal id plus 100.
                journal.MarkRecorded(intake->id, intake->id + 100);
            }
        }
    }

    QString JournalPath() const { return dir.filePath(QStringLiteral("diario.sqlite")); }

    // Settings naming this test's database, or a port where no server listens.
    QString Settings(bool withServer) {
        // Host, database, user and password come from this test's database; only the port changes
        // when no server is wanted.
        const tw::ConnectionSettings s = db.Settings();
        const QString path = dir.filePath(QStringLiteral("tankwarden.ini"));
        QFile f(path);
        // Truncate makes each call replace the file, so the last call decides which port a report
        // uses.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Empresa and Auxiliar carry the same numbers as the origem column of cad_bomba: 1 for
        // nozzles 01, 02 and 04, and 2 for 03.
        f.write(QStringLiteral("[Bombas]\nEmpresa=1\nAuxiliar=2\n[Mysql]\nHost=%1\nPort=%2\n"
                               "Database=%3\nUser=%4\nPassword=%5\n")
                    .arg(s.host)
                    .arg(withServer ? s.port : 1)
                    .arg(s.database, s.user, s.password)
                    .toUtf8());
        return path;
    }

    // Writes the settings file, then prints the report for 13 December 2026, as plain columns or
    // as CSV.
    Output Report(bool withServer, bool csv) {
        const QString settings = Settings(withServer);
        return Captured([&](std::FILE *out, std::FILE *err) {
            return tw::PrintDayReport(JournalPath(), settings, QDate(2026, 12, 13), csv, out, err);
        });
    }

    // The regional decimal separator in place of the points between digits.
    QStringList Regional(QStringList lines) const {
        // Matches only a point with a digit on each side, so "S-10" and dates are untouched while
        // "1000.250" becomes, say, "1000,250" where the separator is a comma.
        static const QRegularExpression point(QStringLiteral("(\\d)\\.(\\d)"));
        const QString separator =
            QStringLiteral("\\1") + tw::Regional::System().decimalSeparator + QStringLiteral("\\2");
        for (QString &line : lines) {
            line.replace(point, separator);
        }
        return lines;
    }

    // QTemporaryDir deletes its directory with the journal and settings file when the fixture is
    // destroyed.
    twtest::TestDb db;
    QTemporaryDir dir;
};

// A gap is the totaliser's movement minus the later fill's volume. On nozzle 01, 1032.595 -
// 1010.25 = 22.345 and 22.345 - 10.125 = 12.22 L missing. Across the day change, 1050 - 1042.595 =
// 7.405 against 10 L sold, which gives a surplus of 2.595 L.
TEST_F(ReportTest, TheGapsAreListedWithTheFillsOnEitherSide) {
    const auto gaps = [&](QDate from, QDate to) {
        return Captured([&](std::FILE *out, std::FILE *err) {
            return tw::ListGaps(JournalPath(), from, to, out, err);
        });
    };
    const QString gap =
        "2026-12-13 09:00:00  bico 01  lacuna de 12.220 L  encerrante de 1010.25 a 1032.595  "
        "entre o abastecimento lido 2026-12-13 08:00:00 e o de 10.125 L lido 2026-12-13 09:00:00";
    const QString surplus =
        "2026-12-14 00:00:01  bico 01  excesso de 2.595 L  encerrante de 1042.595 a 1050  "
        "entre o abastecimento lido 2026-12-13 10:00:00 e o de 10 L lido 2026-12-14 00:00:01";
    // A null date leaves that end of the range open. The gap falls on the 13th and the surplus on
    // the 14th, so each bound keeps one of them, and from the 15th nothing is left to list.
    const struct {
        QDate from, to;
        QStringList lines;
    } cases[] = {
        {{}, {}, {gap, surplus}},
        {{}, QDate(2026, 12, 13), {gap}},
        {QDate(2026, 12, 14), {}, {surplus}},
        {QDate(2026, 12, 13), QDate(2026, 12, 13), {gap}},
        {QDate(2026, 12, 15),
         {},
         {QStringLiteral("Nenhuma lacuna no encerrante em %1.").arg(JournalPath())}},
    };
    for (const auto &c : cases) {
        const Output o = gaps(c.from, c.to);
        EXPECT_EQ(o.status, 0);
        // A null from-date prints as an empty string in the failure message.
        EXPECT_EQ(o.out, Regional(c.lines)) << c.from.toString().toStdString();
        EXPECT_TRUE(o.err.isEmpty());
    }
}

// For nozzle 01, the opening 1000.25 is the reading before the day and the closing 1042.595 the
// day's last. That gives 42.345 by the totaliser against 10 + 10.125 = 20.125 recorded, a
// difference of 22.220. Nozzle 02's totaliser went back to 12.5, so its day splits into two
// series: 4980.5 to 5000.5 and 0 to 25, 45 L in all. Nozzle 04 is expected to show Diesel, not the
// product on the row that has data_exc set.
TEST_F(ReportTest, TheDaysReportGivesEachNozzleAndProduct) {
    const Output o = Report(true, false);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.err.isEmpty()) << o.err.join('\n').toStdString();
    EXPECT_EQ(
        o.out,
        Regional({
            "Movimento dos bicos em 2026-12-13, em litros",
            "",
            "Bico  Produto                        Abertura  Fechamento  Pelo encerrante  "
            "Registrado  Diferença  Abastecimentos",
            "01    Gasolina Comum                 1000.250    1042.595           42.345      "
            "20.125     22.220               3",
            "02    Etanol Hidratado               4980.500      25.000           45.000      "
            "45.000      0.000               3",
            "03    Gasolina Comum                  295.750     305.750           10.000      "
            "10.000      0.000               2",
            "04    Óleo Diesel S-10, \"Aditivado\"   693.000     700.500            7.500       "
            "7.500      0.000               1",
            "",
            "Produto                        Pelo encerrante  Registrado  Diferença  Abastecimentos",
            "Etanol Hidratado                        45.000      45.000      0.000               3",
            "Gasolina Comum                          52.345      30.125     22.220               5",
            "Óleo Diesel S-10, \"Aditivado\"            7.500       7.500      0.000               "
            "1",
            "",
            "Bico 02, série 1: de 4980.500 a 5000.500 (20.000)",
            "Bico 02, série 2: de 0.000 a 25.000 (25.000)",
            "1 abastecimento(s) do dia ainda não gravado(s) no banco de dados (tankwarden "
            "--journal): a diferença os inclui.",
        }));
}

// The twelve lines are the title, the reason, the seven-line table with its blank lines, the two
// series and the note on the unrecorded fill.
TEST_F(ReportTest, WithoutTheDatabaseTheReportIsByNozzleAndSaysWhy) {
    const Output o = Report(false, false);
    EXPECT_EQ(o.status, 0);
    ASSERT_EQ(o.out.size(), 12);
    EXPECT_EQ(o.out[0], "Movimento dos bicos em 2026-12-13, em litros");
    // The reason quotes the driver's connection error, which names the host from the settings.
    EXPECT_TRUE(o.out[1].startsWith("Sem nomes de produto: SQL Error: Can't connect to server on "
                                    "'127.0.0.1'"))
        << o.out[1].toStdString();
    EXPECT_TRUE(o.out[1].endsWith("; relatório só por bico.")) << o.out[1].toStdString();
    EXPECT_EQ(
        o.out.mid(2, 7),
        Regional({
            "",
            "Bico  Abertura  Fechamento  Pelo encerrante  Registrado  Diferença  "
            "Abastecimentos",
            "01    1000.250    1042.595           42.345      20.125     22.220               3",
            "02    4980.500      25.000           45.000      45.000      0.000               3",
            "03     295.750     305.750           10.000      10.000      0.000               2",
            "04     693.000     700.500            7.500       7.500      0.000               1",
            "",
        }));
    // The series lines stay the same without product names.
    EXPECT_EQ(o.out[9], Regional({"Bico 02, série 1: de 4980.500 a 5000.500 (20.000)"})[0]);
}

// The CSV figures are compared as written, not through Regional, so the point must survive
// whatever the system separator is. A name holding a comma and quotes is wrapped in quotes with
// its inner quotes doubled.
TEST_F(ReportTest, AsCsvTheFiguresKeepAPointAndTheNamesTheirQuotes) {
    const QStringList header{"tipo,bico,produto,abertura,fechamento,litros_encerrante,"
                             "litros_registrados,diferenca,abastecimentos,series"};
    const Output named = Report(true, true);
    EXPECT_EQ(named.status, 0);
    EXPECT_TRUE(named.err.isEmpty());
    EXPECT_EQ(
        named.out,
        (header + QStringList{
                      "bico,01,Gasolina Comum,1000.250,1042.595,42.345,20.125,22.220,3,1",
                      "bico,02,Etanol Hidratado,4980.500,25.000,45.000,45.000,0.000,3,2",
                      "bico,03,Gasolina Comum,295.750,305.750,10.000,10.000,0.000,2,1",
                      "bico,04,\"Óleo Diesel S-10, \"\"Aditivado\"\"\",693.000,700.500,7.500,"
                      "7.500,0.000,1,1",
                      "produto,,Etanol Hidratado,,,45.000,45.000,0.000,3,",
                      "produto,,Gasolina Comum,,,52.345,30.125,22.220,5,",
                      "produto,,\"Óleo Diesel S-10, \"\"Aditivado\"\"\",,,7.500,7.500,0.000,1,",
                  }));

    // Without the database, the product column stays empty and no product rows follow the nozzle
    // rows.
    const Output nameless = Report(false, true);
    EXPECT_EQ(nameless.status, 0);
    EXPECT_EQ(nameless.out, (header + QStringList{
                                          "bico,01,,1000.250,1042.595,42.345,20.125,22.220,3,1",
                                          "bico,02,,4980.500,25.000,45.000,45.000,0.000,3,2",
                                          "bico,03,,295.750,305.750,10.000,10.000,0.000,2,1",
                                          "bico,04,,693.000,700.500,7.500,7.500,0.000,1,1",
                                      }));
    // The missing-names notice goes to the error stream alone, so the CSV on standard output stays
    // parseable.
    ASSERT_EQ(nameless.err.size(), 1) << "said once, apart from the values";
    EXPECT_TRUE(nameless.err[0].startsWith("tankwarden: sem nomes de produto: SQL Error: "))
        << nameless.err[0].toStdString();
}

// A day with no readings still succeeds with a single line, while a journal that doesn't exist
// fails with status 1 and writes only to the error stream.
TEST_F(ReportTest, ADayWithoutFillsAndAMissingJournalAreSaidPlainly) {
    const QString settings = Settings(true);
    const Output empty = Captured([&](std::FILE *out, std::FILE *err) {
        return tw::PrintDayReport(JournalPath(), settings, QDate(2026, 12, 20), false, out, err);
    });
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, QStringList{"Nenhum abastecimento lido em 2026-12-20."});
    // The subdirectory is never created, so the journal cannot exist there.
    const QString missing = dir.filePath(QStringLiteral("nenhum/diario.sqlite"));
    const Output none = Captured([&](std::FILE *out, std::FILE *err) {
        return tw::PrintDayReport(missing, settings, QDate(2026, 12, 13), false, out, err);
    });
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_EQ(none.err, QStringList{QStringLiteral("tankwarden: O diário de abastecimentos %1 não "
                                                   "existe.")
                                        .arg(missing)});
}

} // namespace
