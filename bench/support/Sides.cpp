/*
 * Runs benchmarks that compare sides, each side being one way of doing the same work. The parent
 * starts this same executable once per side and round with --side N. Each child times its work
 * with Measure and prints the figures as its last output line, which RunSideProcess reads back.
 * RunRounds collects the figures per side, PrintSides reduces them to medians, and
 * CheckSameStatements uses the server's general log to confirm that two sides send identical SQL.
 */
#include "Sides.h"

#include "BenchMain.h"
#include "Measure.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace twbench {

// Both clocks are read only around the round, so setup done outside it is not counted. For
// example, 2 s of wall time over 1000 fills gives 2000 us per fill. CPU time covers every thread
// of the process.
PerFill Measure(const std::function<void()> &round, int fills) {
    using Clock = std::chrono::steady_clock;
    const double cpuStart = ProcessCpuSeconds();
    const auto start = Clock::now();
    round();
    const double wall = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    return {wall / fills, (ProcessCpuSeconds() - cpuStart) * 1e6 / fills};
}

// Prints two numbers separated by one space, the format RunSideProcess splits on.
void PrintSideFigures(const PerFill &figures) {
    std::printf("%.3f %.3f\n", figures.wall, figures.cpu);
}

int SidedMain(int argc, char **argv, const std::function<int(bool durable)> &run,
              const std::function<int(int side)> &runSide) {
    bool durable = false;
    // side stays 0 unless --side sets it, so only a child started by RunSideProcess reaches
    // runSide. The parent gets run, told whether --durable was given.
    int side = 0; // set in the child processes only
    return RunBench(argc, argv, "[--durable]",
                    {{"--durable", nullptr, &durable}, {"--side", &side, nullptr}},
                    [&] { return side ? runSide(side) : run(durable); });
}

PerFill RunSideProcess(int side, const std::string &envFile) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child reaches the same server through TW_DB_ENV, which StationDatabase reads, instead of
    // starting a server of its own.
    env.insert(QStringLiteral("TW_DB_ENV"), QString::fromStdString(envFile));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--side"), QString::number(side)});
    const std::string which = "the process timing side " + std::to_string(side);
    // Waits ten minutes at most. A timeout, a crash or a nonzero exit kills whatever is left of
    // the child and throws.
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        child.kill();
        child.waitForFinished(5000);
        throw std::runtime_error(which + " failed");
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> figures = lines.last().split(' ');
    bool wallOk = false;
    bool cpuOk = false;
    const PerFill result{figures.value(0).toDouble(&wallOk), figures.value(1).toDouble(&cpuOk)};
    if (!wallOk || !cpuOk) {
        throw std::runtime_error(which + " printed no figures");
    }
    return result;
}

void RunRounds(std::vector<Side> &sides, int rounds, const std::string &envFile) {
    const std::size_t n = sides.size();
    for (int round = 0; round < rounds; ++round) {
        std::vector<PerFill> times(n);
        for (std::size_t k = 0; k < n; ++k) {
            // Rotates the run order: with three sides, round 1 runs sides 1, 2, 0 and round 2 runs
            // sides 2, 0, 1. Figures are still stored under each side's own index.
            const std::size_t i = (static_cast<std::size_t>(round) + k) % n;
            times[i] = RunSideProcess(sides[i].id, envFile);
        }
        for (std::size_t i = 0; i < n; ++i) {
            sides[i].wall.push_back(times[i].wall);
            sides[i].cpu.push_back(times[i].cpu);
            // Every ratio is taken against side 0 of the same round, so side 0's ratios are all 1.
            sides[i].ratio.push_back(times[i].wall / times[0].wall);
        }
    }
}

void PrintSides(const std::vector<Side> &sides, bool serverFlushes) {
    std::printf("  server: %s\n", serverFlushes
                                      ? "every commit flushed to disk"
                                      : "innodb_flush_log_at_trx_commit=2 (no disk flush per "
                                        "commit; --durable to keep it)");
    std::printf("  %-34s %11s %13s %7s %15s\n", "", "wall/fill", "CPU/fill", "ratio",
                "ratio range");
    for (const Side &side : sides) {
        // The range spans the lowest and highest per-round ratio. The printed ratio is the median
        // of those ratios, not a ratio of medians.
        const auto [low, high] = std::minmax_element(side.ratio.begin(), side.ratio.end());
        std::printf("  %-34s %8.1f us %10.1f us %7.3f %7.3f-%.3f\n", side.label, Median(side.wall),
                    Median(side.cpu), Median(side.ratio), *low, *high);
    }
}

std::vector<QByteArray> StatementsOf(twtest::TestDb &db, unsigned long threadId) {
    std::vector<QByteArray> out;
    for (const twtest::Row &row :
         db.Rows("select argument from mysql.general_log where command_type='Query' and "
                 "thread_id=" +
                 std::to_string(threadId))) {
        out.push_back(QByteArray::fromStdString(row.at(0).value_or("")));
    }
    return out;
}

void CheckSameStatements(twtest::TestDb &db, const std::function<void()> &program,
                         const std::function<unsigned long()> &programThread,
                         const std::function<void()> &bare,
                         const std::function<unsigned long()> &bareThread, std::size_t expected) {
    // Keeps the sequence value from before the program runs; it is restored before the bare side
    // runs, so both sides number their fills alike.
    const std::string first = db.Scalar("select sequencia from seq_bicos");
    db.Exec("SET GLOBAL log_output='TABLE'; SET GLOBAL general_log=1");
    program();
    // the same fill numbers again, so the two sides' texts can be compared whole
    db.Exec("update seq_bicos set sequencia=" + first + "; delete from bicos");
    bare();
    db.Exec("SET GLOBAL general_log=0");
    const std::vector<QByteArray> a = StatementsOf(db, programThread());
    const std::vector<QByteArray> b = StatementsOf(db, bareThread());
    // Both the count and every text must match. On a mismatch, the detail lists only the positions
    // that differ, with '-' marking the side that sent fewer statements.
    if (a.size() == expected && a == b) {
        return;
    }
    std::string detail;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size() && i < b.size() && a[i] == b[i]) {
            continue;
        }
        detail += "\n  program: " + (i < a.size() ? a[i].toStdString() : "-") +
                  "\n  bare:    " + (i < b.size() ? b[i].toStdString() : "-");
    }
    throw std::runtime_error("the two sides send different statements (" +
                             std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", " +
                             std::to_string(expected) + " expected):" + detail);
}

} // namespace twbench
