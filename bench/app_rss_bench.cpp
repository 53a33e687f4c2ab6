// Memory of the program over a long run that never clears its log view (LimparMemo "N"): the
// main window started as the program starts it, fills served by concentrator-sim through the
// stand-in module over TCP and recorded in a real database, cycles run back to back with the
// event loop's turn after each. Prints the resident size and its peak (VmRSS, VmHWM) at a
// tenth, half and all of --fills; target flat, under 60 MB. The default, 12000, passes the log
// view's cap (100000 lines, some 8300 fills) and keeps the run to a few minutes: once the view
// is full, every fill costs milliseconds of layout, so --fills 100000 runs for the best part of
// an hour.
//
// Database: the env file named by TW_DB_ENV, or a throwaway server started here.
#include "support/BenchMain.h"
#include "support/Measure.h"
#include "support/Simulator.h"
#include "support/Station.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Ctrl-C ends the long run through the normal path, so its server and simulator are stopped.
volatile std::sig_atomic_t interrupted = 0;

// One fill a line for concentrator-sim, over the eight demo nozzles, dated today.
QString WriteScenario(const QTemporaryDir &dir, int fills) {
    const QString path = dir.filePath(QStringLiteral("fills.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write the scenario");
    }
    const QByteArray today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
    double totaliser = 100000;
    for (int i = 0; i < fills; ++i) {
        const int cl = 300 + (i * 7919) % 5700;
        totaliser += cl / 100.0;
        char line[256];
        const int n = std::snprintf(
            line, sizeof line, "0%d|%.2f|%.2f|5.899|%s|%02d:%02d|0%d %s %07.2fL 5.899|%d|%.2f\n",
            1 + i % 8, cl * 5.899 / 100, cl / 100.0, today.constData(), (i / 60) % 24, i % 60,
            1 + i % 8, today.constData(), cl / 100.0, cl * 10, totaliser);
        file.write(line, n);
    }
    return path;
}

// cpuPerFill: this process's CPU per fill since the previous sample, in ms.
void PrintSample(int fills, double seconds, double cpuPerFill, const tw::TfrmTankWarden &window) {
    std::printf("  %7d fills %7.1f s  %6.2f ms CPU/fill   VmRSS %6.1f MB   peak VmHWM %6.1f MB   "
                "log view %6lld lines\n",
                fills, seconds, cpuPerFill, twbench::ResidentKiB() / 1024.0,
                twbench::PeakResidentKiB() / 1024.0,
                static_cast<long long>(window.Log().LineCount()));
    std::fflush(stdout);
}

int Run(int fills) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    twbench::StationDatabase base;
    base.Db().Exec("insert into seq_bicos values (0)");
    base.RelaxFlushing(); // memory does not depend on it; the run's length does
    twbench::Simulator simulator({QStringLiteral("--scenario"), WriteScenario(dir, fills)});
    const std::unique_ptr<tw::LoadedModule> module = twbench::LoadStandInModule();
    twbench::StationWindow station(*module, base.Settings(), simulator.address(),
                                   QStringLiteral("N"));
    tw::TfrmTankWarden &window = station.Window();
    window.Timer1->stop();
    QCoreApplication::processEvents();

    std::printf("peak memory, LimparMemo \"N\" (log view capped at %d lines), %d fills\n",
                tw::kMaxLogLines, fills);
    PrintSample(0, 0, 0, window);
    const int samples[] = {fills / 10, fills / 2, fills};
    int nextSample = 0;
    int recorded = 0;
    int idleCycles = 0;
    int sampledFills = 0;
    double sampledCpu = twbench::ProcessCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    while (recorded < fills) {
        if (interrupted) {
            throw std::runtime_error("interrupted at " + std::to_string(recorded) + " fills");
        }
        window.Timer1Timer();
        window.Timer1->stop(); // driven here, not by the timer
        QCoreApplication::processEvents();
        const int counted = std::stoi(base.Db().Scalar("select sequencia from seq_bicos"));
        idleCycles += counted == recorded;
        recorded = counted;
        if (idleCycles > 1000) {
            throw std::runtime_error("the simulator stopped serving fills at " +
                                     std::to_string(recorded));
        }
        while (nextSample < 3 && recorded >= samples[nextSample]) {
            const double cpu = twbench::ProcessCpuSeconds();
            PrintSample(recorded, clock.elapsed() / 1000.0,
                        (cpu - sampledCpu) * 1000 / (recorded - sampledFills), window);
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
