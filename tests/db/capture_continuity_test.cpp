// The totaliser check as the poll cycle runs it: sequences of readings per nozzle, what the
// error file and the panel get, and a fill after a gap recorded exactly like any other.
#include "CycleFixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <limits>

using twtest::Row;

namespace {

// Nozzle "01" is pump 3 of station 2, "02" pump 1 of station 1; both have a cash day.
constexpr const char *kStations =
    "INSERT INTO cad_bomba (bomba, origem, equivalente, idt_produto, data_exc, ativa) VALUES"
    " (1, 1, '02', 1, NULL, 'S'), (3, 2, '01', 1, NULL, 'S');"
    "INSERT INTO caixa (origem, data, turno) VALUES (1, '2026-12-11', 1), (2, '2026-12-11', 1)";

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// One step of a sequence: a fill of a nozzle, or (nozzle empty) the program started again.
struct Step {
    const char *nozzle;
    double reading = 0;
    double volume = 0;
};
const Step kRestart{""};

struct Sequence {
    const char *what;
    std::vector<Step> steps;
    const char *kinds; // how the journal judged each fill
    // The error file's lines, "." standing for the regional decimal separator; a line of a
    // fill that failed is matched by its start.
    std::vector<const char *> filed;
    int gaps;     // counted since the last start
    int errosTry; // failures since the last start
};

class ContinuityTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.Exec(kStations);
        conn.Connect();
    }

    static tw::TFillReading Fill(const QString &nozzle, double reading, double volume, int n) {
        tw::TFillReading f;
        f.codigo_bico = nozzle;
        f.valor_total = 500000;
        f.quantidade = volume;
        f.valor_unitario = 58990;
        f.data = twtest::RegionalDateText(QDate(2026, 12, 11));
        f.hora = QStringLiteral("14:%1").arg(n, 2, 10, QLatin1Char('0'));
        f.texto_bruto = QStringLiteral("fill %1 on ").arg(n) + nozzle;
        f.pulsos = 1000;
        f.encerrante = reading;
        return f;
    }

    // The journal's judgement of each fill, oldest first: "start,continues,gap".
    static std::string Kinds(twtest::CycleRig &rig) {
        static const char *const names[] = {"start",   "continues", "gap",
                                            "surplus", "backwards", "unusable"};
        std::string kinds;
        for (const tw::CheckedFill &f : rig.Journal().CheckedFills({}, {})) {
            kinds += (kinds.empty() ? "" : ",") +
                     std::string(f.continuity ? names[int(f.continuity->kind)] : "none");
        }
        return kinds;
    }

    // The decimal points of the text's numbers, not its full stops, in the regional form.
    QString Num(const char *englishText) const {
        static const QRegularExpression decimalPoint(QStringLiteral("(\\d)\\.(\\d)"));
        return QString::fromUtf8(englishText)
            .replace(decimalPoint, QStringLiteral("\\1") + point + QStringLiteral("\\2"));
    }

    twtest::TestDb db;
    tw::Connection conn{db.Settings()};
    const QChar point = tw::Regional::System().decimalSeparator;
};

TEST_F(ContinuityTest, EachSequenceIsJudgedFiledAndCounted) {
    const Sequence sequences[] = {
        {"continuous",
         {{"01", 1000.25, 10}, {"01", 1010.25, 10}, {"01", 1020.5, 10.25}},
         "start,continues,continues",
         {},
         0,
         0},
        {"a gap",
         {{"01", 1000.25, 10}, {"01", 1022.72, 10.125}},
         "start,gap",
         {"Encerrante do bico 01: 12.345 L sem abastecimento registrado (encerrante anterior "
          "1000.25, atual 1022.72, abastecimento de 10.125 L).\r"},
         1,
         0},
        {"two nozzles interleaved",
         {{"01", 500.5, 5},
          {"02", 800.25, 5},
          {"01", 505.5, 5},
          {"02", 820.25, 5},
          {"01", 510.5, 5}},
         "start,start,continues,gap,continues",
         {"Encerrante do bico 02: 15.00 L sem abastecimento registrado (encerrante anterior "
          "800.25, atual 820.25, abastecimento de 5 L).\r"},
         1,
         0},
        {"a totaliser replaced",
         {{"01", 5000.25, 10}, {"01", 12.5, 12.5}, {"01", 25, 12.5}},
         "start,backwards,continues",
         {"Encerrante do bico 01 voltou de 5000.25 para 12.5 (abastecimento de 12.5 L): "
          "totalizador trocado ou zerado; começa uma nova série de leituras.\r"},
         0,
         0},
        {"the program started again between two fills",
         {{"01", 1000.25, 10}, kRestart, {"01", 1030.25, 10}},
         "start,gap",
         {"Encerrante do bico 01: 20.00 L sem abastecimento registrado (encerrante anterior "
          "1000.25, atual 1030.25, abastecimento de 10 L).\r"},
         1,
         0},
        // 0.01 L allowed, and half a unit of the last decimal of each number: 0.0115 L here
        {"just inside the tolerance, either way",
         {{"01", 1000.251, 10.125}, {"01", 1010.387, 10.125}, {"01", 1020.501, 10.125}},
         "start,continues,continues",
         {},
         0,
         0},
        {"just outside the tolerance, either way",
         {{"01", 1000.251, 10.125}, {"01", 1010.388, 10.125}, {"01", 1020.501, 10.125}},
         "start,gap,surplus",
         {"Encerrante do bico 01: 0.012 L sem abastecimento registrado (encerrante anterior "
          "1000.251, atual 1010.388, abastecimento de 10.125 L).\r",
          "Encerrante do bico 01: o abastecimento de 10.125 L passa 0.012 L do que o encerrante "
          "contou (encerrante anterior 1010.388, atual 1020.501).\r"},
         1,
         0},
        {"an unusable reading, then a new series",
         {{"01", 1000.25, 10}, {"01", kNan, 10}, {"01", 1100.25, 10}, {"01", 1110.25, 10}},
         "start,unusable,start,continues",
         {"Encerrante do bico 01 inutilizável (NAN) no abastecimento de 10 L; a conferência "
          "recomeça na próxima leitura válida.\r",
          "EInvalidOp error raised, with message : Invalid floating point operation\r"},
         0,
         1},
        {"a negative reading, then a new series",
         {{"01", 1000.25, 10}, {"01", -5, 10}, {"01", 1100.25, 10}, {"01", 1110.25, 10}},
         "start,unusable,start,continues",
         {"Encerrante do bico 01 inutilizável (-5) no abastecimento de 10 L; a conferência "
          "recomeça na próxima leitura válida.\r"},
         0,
         0},
    };
    for (const Sequence &c : sequences) {
        SCOPED_TRACE(c.what);
        twtest::CycleRig rig(conn);
        int n = 0;
        for (const Step &step : c.steps) {
            if (*step.nozzle == '\0') {
                rig.Restart();
                continue;
            }
            rig.module.queueFill(
                Fill(QString::fromLatin1(step.nozzle), step.reading, step.volume, ++n));
            rig.Cycle().Timer1Timer();
        }
        EXPECT_EQ(Kinds(rig), c.kinds);
        const QStringList entries = rig.errors.Entries();
        ASSERT_EQ(entries.size(), qsizetype(c.filed.size())) << entries.join('\n').toStdString();
        for (std::size_t i = 0; i < c.filed.size(); ++i) {
            EXPECT_TRUE(entries[qsizetype(i)].startsWith(Num(c.filed[i])))
                << entries[qsizetype(i)].toStdString();
        }
        EXPECT_EQ(rig.Cycle().Status().gaps, c.gaps);
        EXPECT_EQ(rig.Cycle().errosTry(), c.errosTry) << "the check's lines are no failures";
        EXPECT_EQ(rig.view.label, c.errosTry ? QStringLiteral("Erros : %1").arg(c.errosTry)
                                             : QStringLiteral("Erros: 0"));
    }
}

// The check never changes what the back office gets: the fill after a gap has the same row,
// the same statement in log and the same lines in the view as the same fill after none.
TEST_F(ContinuityTest, AFillAfterAGapIsRecordedExactlyAsAnyOther) {
    struct Run {
        Row row;
        std::string statement;
        QStringList lines;
        int gaps = 0;
    };
    const auto run = [](double firstReading) {
        twtest::TestDb station;
        station.Exec(kStations);
        tw::Connection connection(station.Settings());
        connection.Connect();
        twtest::CycleRig rig(connection);
        rig.module.queueFill(Fill(QStringLiteral("01"), firstReading, 10.125, 1));
        rig.module.queueFill(Fill(QStringLiteral("01"), 1022.72, 10.125, 2));
        rig.Cycle().Timer1Timer();
        rig.Cycle().Timer1Timer();
        Run r;
        const auto rows = station.Rows("SELECT * FROM bicos WHERE id = 2");
        r.row = rows.empty() ? Row{} : rows.front();
        r.statement = station.Scalar("SELECT str_sql FROM log WHERE id = 2");
        r.lines = rig.view.lines;
        r.gaps = rig.Cycle().Status().gaps;
        return r;
    };
    const Run after = run(1000.25);    // 12.345 L unaccounted before the second fill
    const Run without = run(1012.595); // the reading the second fill's volume leads to
    ASSERT_EQ(after.gaps, 1);
    ASSERT_EQ(without.gaps, 0);
    EXPECT_FALSE(after.row.empty());
    EXPECT_EQ(after.row, without.row);
    EXPECT_EQ(after.statement, without.statement);
    EXPECT_EQ(after.lines, without.lines);
}

} // namespace
