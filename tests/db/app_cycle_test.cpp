#include "CycleFixture.h"
#include "capture/PumpMap.h"

#include <gtest/gtest.h>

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

class PollCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.Exec(kStations);
        conn.Connect();
    }

    tw::PollCycle &Cycle(const QString &limparMemo = QStringLiteral("S")) {
        cycle = std::make_unique<tw::PollCycle>(
            module, conn, view, tw::CycleSettings{1, 2, limparMemo}, tw::CarregarBombas(conn, 1, 2),
            &twtest::FixedNow, errors.Writer());
        return *cycle;
    }

    static tw::TFillReading Fill(const QString &code) {
        tw::TFillReading f;
        f.codigo_bico = code;
        f.valor_total = 123550; // 12.355
        f.quantidade = 12.345;
        f.valor_unitario = 54985; // 5.4985
        f.data = twtest::RegionalDateText(QDate(2026, 12, 11));
        f.hora = QStringLiteral("14:05"); // the record holds hours and minutes
        f.texto_bruto = QStringLiteral("B01 12.355 12.345 5.4985");
        f.pulsos = 1234;
        f.encerrante = 98765.4321;
        return f;
    }

    Row BicosRow(int id) {
        auto rows = db.Rows("SELECT id,origem,data,hora,bico,pulsos,valor_unitario,quantidade,"
                            "valor_total,encerrante,data_caixa,turno_caixa FROM bicos WHERE id=" +
                            std::to_string(id));
        return rows.empty() ? Row{} : rows.front();
    }

    QString Num(const char *englishText) const {
        return QString::fromLatin1(englishText).replace(QLatin1Char('.'), point);
    }

    twtest::TestDb db;
    tw::Connection conn{db.Settings()};
    tw::FakeModule module;
    twtest::RecordingView view;
    twtest::ErrorFile errors;
    std::unique_ptr<tw::PollCycle> cycle;
    const QChar point = tw::Regional::System().decimalSeparator;
};

TEST_F(PollCycleTest, RecordsAFillWithItsExactRowLogTextAndLines) {
    module.queueFill(Fill(QStringLiteral("01")));
    Cycle().Timer1Timer();

    EXPECT_EQ(BicosRow(1), (Row{"1", "2", "2026-12-11", "14:05:00", "3", "1234", "5.498", "12.34",
                                "12.36", "98765.43", "2026-12-11", "1"}));
    const auto log = db.Rows("SELECT envio,usuario,modulo,origem,itens,str_sql,"
                             "data IS NOT NULL FROM log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], (Row{"0", "tankwarden", "tankwarden", "1", "0",
                           "insert into bicos set\r id=1\r ,origem=2\r ,data=\"2026-12-11\"\r "
                           ",hora=\"14:05:00\"\r ,bico=3\r ,pulsos=1234\r ,valor_unitario=5.498\r "
                           ",quantidade=12.34\r ,valor_total=12.36\r ,encerrante=98765.43\r "
                           ",data_caixa=\"2026-12-11\"\r ,turno_caixa=1\r ",
                           "1"}));
    EXPECT_EQ(
        view.lines,
        (QStringList{QString(), QStringLiteral("B01 12.355 12.345 5.4985"),
                     QStringLiteral("Total  : ") + Num("12.355"),
                     QStringLiteral("Volume : ") + Num("12.345"),
                     QStringLiteral("P.Unit : ") + Num("5.4985"), QStringLiteral("Bico   : 01"),
                     QStringLiteral("Data   : ") + Fill({}).data, QStringLiteral("Hora   : 14:05"),
                     QStringLiteral("Enc.L. : ") + Num("98765.4321"), QStringLiteral("Bico1  : 3"),
                     QStringLiteral("Origem1: 2"), QString(32, QLatin1Char('-'))}));
    EXPECT_EQ(view.label, QStringLiteral("Erros: 0"));
    EXPECT_TRUE(errors.Entries().isEmpty());
    EXPECT_EQ(db.Scalar("SELECT sequencia FROM seq_bicos"), "1");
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
    const AmountCase cases[] = {
        {125000, 0.0001, 54995, 0, "12.5", "0.0001", {"5.500", "0.00", "12.50", "0.00"}},
        {-40, 0.00005, 10000, 1.005, "-0.004", "5E-5", {"1.000", "0.00", "0.00", "1.00"}},
        {-15000, 1.005, 5, 0.5, "-1.5", "1.005", {"0.000", "1.00", "-1.50", "0.50"}},
        {0, 0, 0, 0, "0", "0", {"0.000", "0.00", "0.00", "0.00"}},
    };
    Cycle();
    int id = 0;
    for (const auto &c : cases) {
        tw::TFillReading f = Fill(QStringLiteral("02"));
        f.valor_total = c.valorTotal;
        f.quantidade = c.quantidade;
        f.valor_unitario = c.valorUnitario;
        f.encerrante = c.encerrante;
        module.queueFill(f);
        cycle->Timer1Timer();
        ++id;
        ASSERT_EQ(view.lines.size(), 12) << c.totalLine;
        EXPECT_EQ(view.lines[2], QStringLiteral("Total  : ") + Num(c.totalLine));
        EXPECT_EQ(view.lines[3], QStringLiteral("Volume : ") + Num(c.volumeLine));
        const Row row = BicosRow(id);
        ASSERT_EQ(row.size(), 12u);
        EXPECT_EQ((Row{row[6], row[7], row[8], row[9]}),
                  (Row{c.row[0], c.row[1], c.row[2], c.row[3]}))
            << c.totalLine;
        EXPECT_EQ(row[1], "1") << "pump 1 belongs to the main station";
    }
    EXPECT_EQ(view.label, QStringLiteral("Erros: 0"));
}

TEST_F(PollCycleTest, NoFillWaitingTouchesNothing) {
    view.lines = QStringList{QStringLiteral("earlier")};
    Cycle().Timer1Timer();
    EXPECT_EQ(module.count(QStringLiteral("LeAbastecimento")), 1);
    EXPECT_EQ(view.lines, QStringList{QStringLiteral("earlier")});
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM seq_bicos"), "0");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM log"), "0");
    EXPECT_TRUE(errors.Entries().isEmpty());
    EXPECT_EQ(cycle->errosTry(), 0);
}

TEST_F(PollCycleTest, UnknownCodesFailAfterTheNumberIsDrawn) {
    Cycle();
    tw::TFillReading empty = Fill(QString());
    empty.texto_bruto = QStringLiteral("raw one");
    tw::TFillReading bad = Fill(QStringLiteral("1G"));
    bad.texto_bruto = QStringLiteral("raw two");
    module.queueFill(empty);
    module.queueFill(bad);
    cycle->Timer1Timer();
    ASSERT_EQ(view.lines.size(), 9) << "lines 1 to 9 are shown before the lookup";
    EXPECT_EQ(view.lines[5], QStringLiteral("Bico   : "));
    cycle->Timer1Timer();
    EXPECT_EQ(view.label, QStringLiteral("Erros : 2"));
    EXPECT_EQ(errors.Entries(),
              (QStringList{QStringLiteral("EConvertError error raised, with message : '$' is not "
                                          "a valid integer value\rraw one\r"),
                           QStringLiteral("EConvertError error raised, with message : '$1G' is "
                                          "not a valid integer value\rraw two\r")}));
    EXPECT_EQ(db.Scalar("SELECT sequencia FROM seq_bicos"), "2") << "both numbers stay used";
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM log"), "0");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM bicos"), "0");
}

TEST_F(PollCycleTest, CodesWithoutPumpReadAsHexadecimalAndMustBeInTheMap) {
    Cycle();
    module.queueFill(Fill(QStringLiteral("05"))); // pump 5: in the map, of no station
    module.queueFill(Fill(QStringLiteral("20"))); // pump 32: beyond the map
    cycle->Timer1Timer();
    EXPECT_EQ(BicosRow(1), (Row{"1", "0", "2026-12-11", "14:05:00", "5", "1234", "5.498", "12.34",
                                "12.36", "98765.43", "1899-12-30", "0"}))
        << "station 0 has no cash day";
    cycle->Timer1Timer();
    const QStringList entries = errors.Entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].startsWith(QStringLiteral("ERangeError error raised, with message : ")))
        << entries[0].toStdString();
    EXPECT_TRUE(entries[0].contains(QStringLiteral("32"))) << entries[0].toStdString();
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM bicos"), "1");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM log"), "1");
}

TEST_F(PollCycleTest, UnparsableDateAndTimeFallBackToNow) {
    tw::TFillReading f = Fill(QStringLiteral("01"));
    f.data = QStringLiteral("31/31/31x");
    f.hora = QStringLiteral("25h");
    module.queueFill(f);
    Cycle().Timer1Timer();
    const Row row = BicosRow(1);
    ASSERT_EQ(row.size(), 12u);
    EXPECT_EQ(row[2], "2026-12-12");
    EXPECT_EQ(row[3], "10:20:30");
    EXPECT_EQ(row[10], "2026-12-11") << "the cash day still comes from caixa";
    EXPECT_EQ(view.lines[6], QStringLiteral("Data   : 31/31/31x")) << "shown as received";
    EXPECT_EQ(cycle->errosTry(), 0);
}

TEST_F(PollCycleTest, ARefusedInsertKeepsItsLogCopyAndIsCounted) {
    db.Exec("INSERT INTO bicos (id, origem, bico) VALUES (1, 9, 9)");
    module.queueFill(Fill(QStringLiteral("01")));
    Cycle().Timer1Timer();
    EXPECT_EQ(view.lines.size(), 12);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM log"), "1");
    EXPECT_EQ(db.Scalar("SELECT origem FROM bicos WHERE id=1"), "9");
    EXPECT_EQ(errors.Entries(),
              QStringList{QStringLiteral("EZSQLException error raised, with message : SQL Error: "
                                         "Duplicate entry '1' for key 'PRIMARY'\rB01 12.355 "
                                         "12.345 5.4985\r")});
    EXPECT_EQ(view.label, QStringLiteral("Erros : 1"));

    // the next fill gets the next number and is recorded
    module.queueFill(Fill(QStringLiteral("01")));
    cycle->Timer1Timer();
    EXPECT_EQ(db.Scalar("SELECT origem FROM bicos WHERE id=2"), "2");
}

TEST_F(PollCycleTest, InvalidAmountsFailBeforeLinesTenToTwelve) {
    tw::TFillReading f = Fill(QStringLiteral("01"));
    f.quantidade = std::numeric_limits<double>::quiet_NaN();
    module.queueFill(f);
    Cycle().Timer1Timer();
    EXPECT_EQ(view.lines.size(), 9);
    EXPECT_EQ(errors.Entries(),
              QStringList{QStringLiteral("EInvalidOp error raised, with message : Invalid "
                                         "floating point operation\rB01 12.355 12.345 5.4985\r")});
    EXPECT_EQ(db.Scalar("SELECT sequencia FROM seq_bicos"), "1");
}

TEST_F(PollCycleTest, LogViewIsClearedOnlyForExactlyS) {
    for (const QString &mode : {QStringLiteral("S"), QStringLiteral("s"), QStringLiteral("N")}) {
        view.lines.clear();
        Cycle(mode);
        module.queueFill(Fill(QStringLiteral("01")));
        module.queueFill(Fill(QStringLiteral("01")));
        cycle->Timer1Timer();
        cycle->Timer1Timer();
        EXPECT_EQ(view.lines.size(), mode == QLatin1String("S") ? 12 : 24) << mode.toStdString();
        EXPECT_TRUE(view.lines.front().isEmpty());
    }
}

TEST_F(PollCycleTest, AMissingCounterTableFailsEveryFill) {
    db.Exec("DROP TABLE seq_bicos");
    module.queueFill(Fill(QStringLiteral("01")));
    Cycle().Timer1Timer();
    const QStringList entries = errors.Entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].startsWith(
        QStringLiteral("EZSQLException error raised, with message : SQL Error: Table ")))
        << entries[0].toStdString();
    EXPECT_EQ(view.lines.size(), 9);
    // the connection holds no lock: another table is still usable from it
    EXPECT_EQ(tw::BicoPorEquivalente(conn, QStringLiteral("01"), 1, 2), 3);
}

} // namespace
