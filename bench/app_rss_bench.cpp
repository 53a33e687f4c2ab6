// Memory of the program over a long run that never clears its log view (LimparMemo "N"): the
// main window started as the program starts it, its capture thread polling concentrator-sim
// through the stand-in module (the simulator generates about two fills a second, one a poll)
// and recording into a real database. The module hands over at most one fill a poll, so most
// fills reach the journal as the maintenance command --resend-failed returns fills to it:
// written by another connection, in batches that the capture thread takes up within seconds
// and records back to back, each shown in the log view as usual. Prints the resident
// size and its peak (VmRSS, VmHWM) at a tenth, half and all of --fills; target flat, under
// 60 MB. The default, 12000, passes the log view's cap (100000 lines, some 7000 fills).
//
// Database: the env file named by TW_DB_ENV, or a throwaway server started here.
#include "support/BenchMain.h"
#include "support/FillWork.h"
#include "support/Measure.h"
#include "support/Simulator.h"
#include "support/Station.h"

#include "journal/Journal.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// Ctrl-C ends the long run through the normal path, so its server and simulator are stopped.
volatile std::sig_atomic_t interrupted = 0;

constexpr int kBatch = 500;
// A batch is added while fewer than this many wait, so the capture thread never runs dry.
constexpr int kLowWater = 300;
constexpr qint64 kStallMs = 60000;

// cpuPerFill: this process's CPU per fill since the previous sample, in ms.
void PrintSample(int fills, double seconds, double cpuPerFill, const QPlainTextEdit &log) {
    std::printf("  %7d fills %7.1f s  %6.2f ms CPU/fill   VmRSS %6.1f MB   peak VmHWM %6.1f MB   "
                "log view %6d lines\n",
                fills, seconds, cpuPerFill, twbench::ResidentKiB() / 1024.0,
                twbench::PeakResidentKiB() / 1024.0, log.document()->lineCount());
    std::fflush(stdout);
}

int Run(int fills) {
    twbench::StationDatabase base;
    base.Db().Exec("insert into seq_bicos values (0)");
    base.RelaxFlushing(); // memory does not depend on it; the run's length does
    twbench::Simulator simulator(
        {QStringLiteral("--generate"), QStringLiteral("120"), QStringLiteral("--nozzles"),
         QStringLiteral("01,02,03,04,05,06,07,08"), QStringLiteral("--seed"), QStringLiteral("1")});
    const std::unique_ptr<tw::LoadedModule> module = twbench::LoadStandInModule();
    twbench::StationWindow station(*module, base.Settings(), simulator.address(),
                                   QStringLiteral("N"));
    const auto *log = station.Window().findChild<QPlainTextEdit *>();
    if (!log) {
        throw std::runtime_error("the window has no log view");
    }
    // the window's working folder, where its capture thread keeps the journal; opened here once
    // the capture thread has made it (its write-ahead log appears then), so the two never both
    // try to create it
    const QString journalPath =
        QDir::current().absoluteFilePath(QLatin1String(tw::Journal::kFileName));
    QElapsedTimer made;
    made.start();
    while (!QFile::exists(journalPath + QStringLiteral("-wal"))) {
        if (made.elapsed() > kStallMs) {
            throw std::runtime_error("the capture thread made no journal");
        }
        QEventLoop wait;
        QTimer::singleShot(50, &wait, &QEventLoop::quit);
        wait.exec();
    }
    tw::Journal intake(journalPath);
    const tw::Regional regional = tw::Regional::System();

    std::printf("peak memory, LimparMemo \"N\" (log view capped at %d lines), %d fills\n",
                tw::kMaxLogLines, fills);
    PrintSample(0, 0, 0, *log);
    const int samples[] = {fills / 10, fills / 2, fills};
    int nextSample = 0;
    int added = 0;
    int recorded = 0;
    int sampledFills = 0;
    double sampledCpu = twbench::ProcessCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    while (recorded < fills) {
        if (interrupted) {
            throw std::runtime_error("interrupted at " + std::to_string(recorded) + " fills");
        }
        if (intake.PendingCount() < kLowWater && added < fills) {
            const QDateTime now = QDateTime::currentDateTime();
            for (int i = 0; i < kBatch; ++i, ++added) {
                intake.Take(
                    tw::EncodeFillReading(twbench::ToReading(twbench::MakeSample(added), regional)),
                    now);
            }
        }
        QEventLoop wait; // the window takes the capture thread's reports meanwhile
        QTimer::singleShot(200, &wait, &QEventLoop::quit);
        wait.exec();
        const int counted = std::stoi(base.Db().Scalar("select count(*) from bicos"));
        if (counted != recorded) {
            sinceProgress.restart();
        } else if (sinceProgress.elapsed() > kStallMs) {
            throw std::runtime_error("no fill recorded for a minute, at " +
                                     std::to_string(recorded));
        }
        recorded = counted;
        while (nextSample < 3 && recorded >= samples[nextSample]) {
            const double cpu = twbench::ProcessCpuSeconds();
            PrintSample(recorded, clock.elapsed() / 1000.0,
                        (cpu - sampledCpu) * 1000 / (recorded - sampledFills), *log);
            sampledCpu = cpu;
            sampledFills = recorded;
            ++nextSample;
        }
        station.CheckNoFailures();
    }
    std::printf("  target: flat, under 60 MB\n");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    std::signal(SIGINT, [](int) { interrupted = 1; });
    std::signal(SIGTERM, [](int) { interrupted = 1; });
    int fills = 12000;
    return twbench::RunBench(argc, argv, "[--fills N]", {{"--fills", &fills}}, [&] {
        if (fills < 10) {
            throw std::invalid_argument("--fills takes a number of at least 10");
        }
        return Run(fills);
    });
}
