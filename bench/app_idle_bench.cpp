// The program's own CPU time while no fill comes: cycles that read "00", through the stand-in
// module over TCP to concentrator-sim, with the database ping the cycle sends first. Measured
// two ways in one run:
//  - back to back: the main window's Timer1Timer against a floor of the same number of bare
//    mysql_ping calls and bare TCP FILL round trips to the same simulator, interleaved round by
//    round, CPU per cycle extrapolated to an hour at two cycles a second;
//  - in real time: the event loop left running with the 500 ms timer for --seconds (default
//    20), CPU over that time, timer wake-ups included.
// Prints seconds of CPU per hour and the share of one core; target below 0.05 %.
//
// Database: the env file named by TW_DB_ENV, or a throwaway server started here.
#include "Io.h"
#include "Wire.h"
#include "support/BenchMain.h"
#include "support/Measure.h"
#include "support/Simulator.h"
#include "support/Station.h"

#include <mysql.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 15;
constexpr int kCyclesPerRound = 200;
constexpr double kCyclesPerHour = 7200;

// FILL requests written straight to the simulator's socket, answers read to the line feed.
class BareTcp {
public:
    explicit BareTcp(int port) {
        const auto deadline = standin::Clock::now() + std::chrono::seconds(2);
        fd_ = standin::ConnectTcp({"127.0.0.1", std::to_string(port)}, deadline);
        if (!fd_) {
            throw std::runtime_error("bare TCP: no connection to concentrator-sim");
        }
    }
    void RoundTrip() {
        const std::string request = standin::EncodeFrame({"FILL", std::to_string(++seq_), "0"});
        if (::write(fd_.get(), request.data(), request.size()) !=
            static_cast<ssize_t>(request.size())) {
            throw std::runtime_error("bare TCP: write failed");
        }
        char buffer[256];
        for (;;) {
            pollfd p{fd_.get(), POLLIN, 0};
            if (::poll(&p, 1, 1000) != 1) {
                throw std::runtime_error("bare TCP: no answer");
            }
            const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
            if (n <= 0) {
                throw std::runtime_error("bare TCP: connection closed");
            }
            if (std::memchr(buffer, '\n', static_cast<std::size_t>(n))) {
                return;
            }
        }
    }

private:
    standin::Fd fd_;
    unsigned seq_ = 0;
};

double CpuMicrosPerCycle(const std::function<void()> &cycle) {
    const double start = twbench::ProcessCpuSeconds();
    for (int i = 0; i < kCyclesPerRound; ++i) {
        cycle();
    }
    return (twbench::ProcessCpuSeconds() - start) * 1e6 / kCyclesPerRound;
}

void PrintHour(const char *label, double cpuSecondsPerHour) {
    std::printf("  %-34s %8.3f s CPU per hour  %7.4f %% of one core\n", label, cpuSecondsPerHour,
                cpuSecondsPerHour / 3600 * 100);
}

int Run(int seconds) {
    twbench::StationDatabase base;
    twbench::Simulator simulator;
    const std::unique_ptr<tw::LoadedModule> module = twbench::LoadStandInModule();
    twbench::StationWindow station(*module, base.Settings(), simulator.address(),
                                   QStringLiteral("S"));
    tw::TfrmTankWarden &window = station.Window();
    window.Timer1->stop();
    twtest::RawSession raw(base.Server(), base.Db().Name());
    BareTcp tcp(simulator.port());

    auto cycle = [&] { window.Timer1Timer(); };
    auto floor = [&] {
        if (mysql_ping(raw.Handle()) != 0) {
            throw std::runtime_error("bare ping failed");
        }
        tcp.RoundTrip();
    };
    CpuMicrosPerCycle(cycle); // warm up both
    CpuMicrosPerCycle(floor);
    std::vector<double> cycleCpu, floorCpu, ratios;
    for (int round = 0; round < kRounds; ++round) {
        double c = 0, f = 0;
        if (round % 2 == 0) {
            c = CpuMicrosPerCycle(cycle);
            f = CpuMicrosPerCycle(floor);
        } else {
            f = CpuMicrosPerCycle(floor);
            c = CpuMicrosPerCycle(cycle);
        }
        cycleCpu.push_back(c);
        floorCpu.push_back(f);
        ratios.push_back(c / f);
    }
    window.Timer1->stop();

    // Real time: the program as it idles, the event loop waiting for the 500 ms timer. First a
    // second that takes the window's first paint out of the figures, then the loop alone.
    auto cpuOfEventLoop = [](int milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        const double start = twbench::ProcessCpuSeconds();
        loop.exec();
        return twbench::ProcessCpuSeconds() - start;
    };
    cpuOfEventLoop(1000);
    const double baseSeconds = 2;
    const double withoutTimer = cpuOfEventLoop(static_cast<int>(baseSeconds * 1000));
    int cycles = 0;
    QObject::connect(window.Timer1, &QTimer::timeout, [&cycles] { ++cycles; });
    window.Timer1->start();
    const double cpu = cpuOfEventLoop(seconds * 1000);
    window.Timer1->stop();
    station.CheckNoFailures();
    // The same in real time for the floor: a 500 ms timer doing only the bare ping and the
    // bare TCP round trip, so waking up every half second is counted on both sides.
    QTimer floorTimer;
    floorTimer.setInterval(500);
    QObject::connect(&floorTimer, &QTimer::timeout, floor);
    floorTimer.start();
    const double floorRealTime = cpuOfEventLoop(seconds * 1000);
    floorTimer.stop();

    const double perCycle = twbench::Median(cycleCpu);
    const double perFloor = twbench::Median(floorCpu);
    std::printf("idle cycle (\"00\" through libautomacao.so over TCP to concentrator-sim, "
                "with the database ping first)\n");
    std::printf("back to back, %d interleaved rounds of %d cycles, median CPU per cycle:\n",
                kRounds, kCyclesPerRound);
    std::printf("  Timer1Timer                        %8.1f us\n", perCycle);
    std::printf("  floor: bare ping + bare TCP FILL   %8.1f us\n", perFloor);
    std::printf("  ratio, cycle / floor               %8.3f\n", twbench::Median(ratios));
    std::printf("extrapolated to an hour at 2 cycles a second:\n");
    PrintHour("cycle", perCycle * kCyclesPerHour / 1e6);
    PrintHour("floor", perFloor * kCyclesPerHour / 1e6);
    std::printf("in real time, %d s of the event loop with the 500 ms timer (%d cycles):\n",
                seconds, cycles);
    PrintHour("measured", cpu / seconds * 3600);
    PrintHour("floor, same timer", floorRealTime / seconds * 3600);
    std::printf("  ratio, measured / floor            %8.3f\n", cpu / floorRealTime);
    PrintHour("the event loop alone, no timer", withoutTimer / baseSeconds * 3600);
    std::printf("  target: below 0.05 %% of one core (1.8 s CPU per hour)\n");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    int seconds = 20;
    return twbench::RunBench(argc, argv, "[--seconds N]", {{"--seconds", &seconds}},
                             [&] { return Run(seconds); });
}
