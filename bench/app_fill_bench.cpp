// What recording one fill costs the program over the database work itself: the poll cycle
// (ping, LeAbastecimento from an in-process fake, log-view lines, the nine statements:
// lock/select/update/unlock of seq_bicos, the nozzle lookup, two caixa lookups, the log insert
// and the bicos insert) against the same ping and the same nine statement texts sent with bare
// libmariadb, on the same server. Before timing, the server's general log confirms that both
// send the same statements. Each side is then timed in a process of its own, the sides taking
// turns round by round: run side by side in one process, the two measured unlike each other by
// a wide margin. Prints the medians and the ratio; target at most 1.15.
//
// Database: the env file named by TW_DB_ENV (as tests/support/mariadb-fixture writes it), or a
// throwaway server started here.
#include "FakeModule.h"
#include "support/BenchMain.h"
#include "support/Measure.h"
#include "support/Station.h"

#include <mysql.h>

#include <QApplication>
#include <QDate>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 11;
constexpr int kFillsPerRound = 200;
constexpr int kWarmUpFills = 20;
// The sides, as the child processes are told them (--side).
enum SideId { kBare = 1, kCycle = 2, kViewless = 3 };
constexpr qint32 kPostoReal = 1;

// Fills spread over the eight demo nozzles (both stations); amounts with whole cents and
// volumes with whole centilitres, so the two sides cannot round differently.
struct Sample {
    int nozzle;
    std::int64_t valor_unitario;
    std::int64_t valor_total;
    double quantidade;
    double encerrante;
    std::int32_t pulsos;
    int hour;
    int minute;
};

Sample MakeSample(int i) {
    const std::int64_t cl = 300 + (i * 7919) % 5700;
    Sample s{};
    s.nozzle = 1 + i % 8;
    s.valor_unitario = 58990;
    s.valor_total = cl * 58990 / 10000 * 100;
    s.quantidade = static_cast<double>(cl) / 100.0;
    s.encerrante = 1000000.0 + i * 0.25;
    s.pulsos = static_cast<std::int32_t>(cl * 10);
    s.hour = (i / 60) % 24;
    s.minute = i % 60;
    return s;
}

tw::TFillReading ToReading(const Sample &s, const tw::Regional &regional) {
    tw::TFillReading f;
    f.codigo_bico = QStringLiteral("0%1").arg(s.nozzle);
    f.valor_unitario = s.valor_unitario;
    f.valor_total = s.valor_total;
    f.quantidade = s.quantidade;
    f.encerrante = s.encerrante;
    f.pulsos = s.pulsos;
    // today in the regional short-date order, so the cycle records today either way
    const QDate today = QDate::currentDate();
    QStringList parts;
    for (const QChar part : regional.dateOrder) {
        parts << (part == QLatin1Char('D')   ? today.toString(QStringLiteral("dd"))
                  : part == QLatin1Char('M') ? today.toString(QStringLiteral("MM"))
                                             : today.toString(QStringLiteral("yyyy")));
    }
    f.data = parts.join(regional.dateSeparator);
    f.hora = QStringLiteral("%1%2%3")
                 .arg(s.hour, 2, 10, QLatin1Char('0'))
                 .arg(regional.timeSeparator)
                 .arg(s.minute, 2, 10, QLatin1Char('0'));
    f.texto_bruto = QStringLiteral("%1 %2 %3L").arg(f.codigo_bico, f.data).arg(s.quantidade);
    return f;
}

// The same work written directly against libmariadb.
class BareRecorder {
public:
    BareRecorder(MYSQL *h, char timeSeparator)
        : h_(h)
        , timeSeparator_(timeSeparator)
        , today_(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString()) {}

    void Record(const Sample &s) {
        if (mysql_ping(h_) != 0) {
            fail();
        }
        exec("lock tables seq_bicos write\r\n");
        const int id = std::atoi(scalar("select sequencia\r\nfrom seq_bicos\r\n").c_str()) + 1;
        char sql[1024];
        int n = std::snprintf(sql, sizeof sql, "update seq_bicos\r\nset sequencia=%d\r\n", id);
        exec(sql, n);
        exec("unlock tables\r\n");

        n = std::snprintf(sql, sizeof sql,
                          "select bomba,equivalente\r\nfrom cad_bomba \r\nwhere origem in "
                          "('1', '2') \r\nand equivalente='0%d' and isnull(data_exc) and "
                          "ativa=\"S\" \r\n",
                          s.nozzle);
        const int bico = std::atoi(scalar(sql, n).c_str());
        const int origem = bico <= 4 ? 1 : 2; // the demo's pump map

        n = std::snprintf(sql, sizeof sql, "select max(data) data from caixa where origem=%d\r\n",
                          origem);
        const std::string dataCaixa = scalar(sql, n);
        n = std::snprintf(sql, sizeof sql,
                          "select max(turno) turno from caixa where origem=%d and data='%s'\r\n",
                          origem, dataCaixa.c_str());
        const int turno = std::atoi(scalar(sql, n).c_str());

        char insert[1024];
        const int length = std::snprintf(
            insert, sizeof insert,
            "insert into bicos "
            "set\r\nid=%d\r\n,origem=%d\r\n,data=\"%s\"\r\n,hora=\"%02d%c%02d%c00\""
            "\r\n,bico=%d\r\n,pulsos=%d\r\n,valor_unitario=%.3f\r\n,quantidade=%.2f\r\n"
            ",valor_total=%.2f\r\n,encerrante=%.2f\r\n,data_caixa=\"%s\"\r\n,turno_caixa=%d\r\n",
            id, origem, today_.c_str(), s.hour, timeSeparator_, s.minute, timeSeparator_, bico,
            s.pulsos, static_cast<double>(s.valor_unitario) / 10000.0, s.quantidade,
            static_cast<double>(s.valor_total) / 10000.0, s.encerrante, dataCaixa.c_str(), turno);
        char escaped[2 * sizeof insert + 1];
        const unsigned long e = mysql_real_escape_string(h_, escaped, insert, length);
        std::string log = "insert into log \r\n(envio,data,usuario,modulo,origem,itens,str_sql) "
                          "\r\nvalues\r\n(0,now(),'tankwarden','tankwarden',";
        log += std::to_string(kPostoReal) + ",0,replace('";
        log.append(escaped, e);
        log += "',\"\\n\",\" \"))\r\n";
        exec(log.data(), static_cast<int>(log.size()));
        exec(insert, length);
    }

private:
    [[noreturn]] void fail() { throw std::runtime_error(std::string("bare: ") + mysql_error(h_)); }
    void exec(const char *sql, int length = -1) {
        if (mysql_real_query(h_, sql, length < 0 ? std::strlen(sql) : length) != 0) {
            fail();
        }
        if (MYSQL_RES *r = mysql_store_result(h_)) {
            mysql_free_result(r);
        }
    }
    // First column of the first row, "" for NULL.
    std::string scalar(const char *sql, int length = -1) {
        if (mysql_real_query(h_, sql, length < 0 ? std::strlen(sql) : length) != 0) {
            fail();
        }
        MYSQL_RES *r = mysql_store_result(h_);
        if (!r) {
            fail();
        }
        MYSQL_ROW row = mysql_fetch_row(r);
        std::string value = row && row[0] ? row[0] : "";
        mysql_free_result(r);
        return value;
    }

    MYSQL *h_;
    char timeSeparator_;
    std::string today_;
};

std::vector<QByteArray> Statements(twtest::TestDb &db, unsigned long thread) {
    std::vector<QByteArray> out;
    for (const twtest::Row &row :
         db.Rows("select argument from mysql.general_log where command_type='Query' and "
                 "thread_id=" +
                 std::to_string(thread))) {
        out.push_back(QByteArray::fromStdString(row.at(0).value_or("")));
    }
    return out;
}

// Runs one fill each way under the general log and compares the statements sent, the fill
// numbers aside.
void CheckSameStatements(twtest::TestDb &db, const std::function<void()> &layer,
                         unsigned long layerThread, const std::function<void()> &bare,
                         unsigned long bareThread) {
    db.Exec("SET GLOBAL log_output='TABLE'; SET GLOBAL general_log=1");
    layer();
    bare();
    db.Exec("SET GLOBAL general_log=0");
    std::vector<QByteArray> a = Statements(db, layerThread);
    std::vector<QByteArray> b = Statements(db, bareThread);
    const QByteArray id =
        QByteArray::number(std::stoi(db.Scalar("select sequencia from seq_bicos")));
    const QByteArray previous = QByteArray::number(id.toInt() - 1);
    for (QByteArray &statement : b) {
        statement.replace("sequencia=" + id, "sequencia=" + previous)
            .replace("id=" + id, "id=" + previous);
    }
    if (a.size() != 9 || a != b) {
        std::string detail;
        for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            detail += "\n  cycle: " + (i < a.size() ? a[i].toStdString() : "-") +
                      "\n  bare:  " + (i < b.size() ? b[i].toStdString() : "-");
        }
        throw std::runtime_error("the two sides send different statements:" + detail);
    }
}

// Wall time and this process's CPU time, per fill.
struct PerFill {
    double wall;
    double cpu;
};

PerFill Measure(const std::function<void()> &round, int fills = kFillsPerRound) {
    const double cpuStart = twbench::ProcessCpuSeconds();
    const auto start = Clock::now();
    round();
    const double wall = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    return {wall / fills, (twbench::ProcessCpuSeconds() - cpuStart) * 1e6 / fills};
}

// Runs one side in a child process of this benchmark, on the server of the env file.
PerFill RunSideProcess(SideId side, const std::string &envFile) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TW_DB_ENV"), QString::fromStdString(envFile));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--side"), QString::number(side)});
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        child.kill();
        child.waitForFinished(5000);
        throw std::runtime_error("the process timing side " + std::to_string(side) + " failed");
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> figures = lines.last().split(' ');
    bool wallOk = false;
    bool cpuOk = false;
    const PerFill result{figures.value(0).toDouble(&wallOk), figures.value(1).toDouble(&cpuOk)};
    if (!wallOk || !cpuOk) {
        throw std::runtime_error("the process timing side " + std::to_string(side) +
                                 " printed no figures");
    }
    return result;
}

int Run(bool durable) {
    twbench::StationDatabase base;
    base.Db().Exec("insert into seq_bicos values (0)");
    // Three of the nine statements commit a write.
    const bool flushes = durable || !base.RelaxFlushing();
    tw::FakeModule module;
    twbench::StationWindow station(module, base.Settings(), "127.0.0.1", QStringLiteral("S"));
    tw::TfrmTankWarden &window = station.Window();
    window.Timer1->stop(); // the cycles are driven here, back to back
    twtest::RawSession raw(base.Server(), base.Db().Name());
    const tw::Regional regional = tw::Regional::System();
    BareRecorder bare(raw.Handle(), regional.timeSeparator.toLatin1());

    CheckSameStatements(
        base.Db(),
        [&] {
            module.queueFill(ToReading(MakeSample(0), regional));
            window.Timer1Timer();
        },
        window.ZConnection1.ThreadId(), [&] { bare.Record(MakeSample(0)); },
        mysql_thread_id(raw.Handle()));
    station.CheckNoFailures();

    struct Side {
        SideId id;
        const char *label;
        std::vector<double> wall, cpu, ratio;
    };
    Side sides[] = {{kBare, "bare libmariadb", {}, {}, {}},
                    {kCycle, "poll cycle (Timer1Timer)", {}, {}, {}},
                    {kViewless, "  the same, no log view", {}, {}, {}}};
    const std::string envFile = base.Server().dir + "/env";
    // Each round runs the three sides in a rotated order, so drift of the machine hits all alike.
    for (int round = 0; round < kRounds; ++round) {
        PerFill times[3];
        for (int k = 0; k < 3; ++k) {
            const int i = (round + k) % 3;
            times[i] = RunSideProcess(sides[i].id, envFile);
        }
        for (int i = 0; i < 3; ++i) {
            sides[i].wall.push_back(times[i].wall);
            sides[i].cpu.push_back(times[i].cpu);
            sides[i].ratio.push_back(times[i].wall / times[0].wall);
        }
    }

    using twbench::Median;
    std::printf("recording one fill: %d rounds of %d fills a side, each side in a process of its "
                "own, sides rotated, medians\n",
                kRounds, kFillsPerRound);
    std::printf("  every side: the ping the cycle sends first + the nine statements (checked "
                "identical in the server's general log)\n");
    std::printf("  server: %s\n", flushes ? "every commit flushed to disk"
                                          : "innodb_flush_log_at_trx_commit=2 (no disk flush per "
                                            "commit; --durable to keep it)");
    std::printf("  %-26s %10s %14s %8s\n", "", "wall", "CPU (ours)", "ratio");
    for (const Side &side : sides) {
        std::printf("  %-26s %7.1f us %11.1f us %8.3f\n", side.label, Median(side.wall),
                    Median(side.cpu), Median(side.ratio));
    }
    std::printf("  the cycle's own work: %.1f us wall, %.1f us CPU per fill; target ratio at most "
                "1.15\n",
                Median(sides[1].wall) - Median(sides[0].wall),
                Median(sides[1].cpu) - Median(sides[0].cpu));
    return 0;
}

// One side, timed in this process: a fresh station database on the parent's server, a few
// fills to warm up, then kFillsPerRound fills. Prints wall and CPU per fill in microseconds.
int RunSide(int side) {
    twbench::StationDatabase base;
    base.Db().Exec("insert into seq_bicos values (0)");
    const tw::Regional regional = tw::Regional::System();
    tw::FakeModule module;
    std::unique_ptr<twtest::RawSession> raw;
    std::unique_ptr<BareRecorder> bare;
    std::unique_ptr<twbench::StationWindow> station;
    std::unique_ptr<tw::PollCycle> viewless;
    // The same cycle writing its lines nowhere: shows what the log view costs.
    struct NoView : tw::CycleView {
        void ClearLog() override {}
        void AppendLog(const QString &) override {}
        void ShowErrorCount(qint32) override {}
    } noView;
    std::function<void(int)> fill;
    if (side == kBare) {
        raw = std::make_unique<twtest::RawSession>(base.Server(), base.Db().Name());
        bare = std::make_unique<BareRecorder>(raw->Handle(), regional.timeSeparator.toLatin1());
        fill = [&](int i) { bare->Record(MakeSample(i)); };
    } else {
        station = std::make_unique<twbench::StationWindow>(module, base.Settings(), "127.0.0.1",
                                                           QStringLiteral("S"));
        tw::TfrmTankWarden &window = station->Window();
        window.Timer1->stop(); // the cycles are driven here, back to back
        if (side == kCycle) {
            fill = [&](int i) {
                module.queueFill(ToReading(MakeSample(i), regional));
                station->Window().Timer1Timer();
            };
        } else {
            viewless = std::make_unique<tw::PollCycle>(
                module, window.ZConnection1, noView,
                tw::CycleSettings{window.posto_real, window.posto_aux, window.limpar_memo},
                window.bombas);
            fill = [&](int i) {
                module.queueFill(ToReading(MakeSample(i), regional));
                viewless->Timer1Timer();
            };
        }
    }
    for (int i = 0; i < kWarmUpFills; ++i) {
        fill(i);
    }
    const PerFill us = Measure(
        [&] {
            for (int i = kWarmUpFills; i < kWarmUpFills + kFillsPerRound; ++i) {
                fill(i);
            }
        },
        kFillsPerRound);
    if (station) {
        station->CheckNoFailures();
    }
    const int recorded = std::stoi(base.Db().Scalar("select count(*) from bicos"));
    if (recorded != kWarmUpFills + kFillsPerRound) {
        throw std::runtime_error("expected " + std::to_string(kWarmUpFills + kFillsPerRound) +
                                 " fills in bicos, found " + std::to_string(recorded));
    }
    std::printf("%.3f %.3f\n", us.wall, us.cpu);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    bool durable = false;
    int side = 0; // set in the child processes only
    return twbench::RunBench(argc, argv, "[--durable]",
                             {{"--durable", nullptr, &durable}, {"--side", &side, nullptr}},
                             [&] { return side ? RunSide(side) : Run(durable); });
}
