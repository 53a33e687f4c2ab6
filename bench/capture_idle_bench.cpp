// The program's CPU while no fill comes: the real capture thread (CaptureThread, with its poll
// cycle, journal and 500 ms timer) polling the real stand-in module (libautomacao.so) over TCP
// to concentrator-sim, which has no fill, for --seconds. The floor: a bare LeAbastecimento of
// the same module on the same kind of 500 ms timer on a thread of its own. The two take turns
// for --rounds rounds; CPU is this whole process's, every thread, so wake-ups count on both
// sides. Prints CPU seconds per hour, the ratio and its range; target at most 1.2.
//
// Database: the env file named by TW_DB_ENV, or a throwaway server started here. The capture
// thread holds a connection, but an idle cycle does not use it.
#include "support/BenchMain.h"
#include "support/Measure.h"
#include "support/Simulator.h"
#include "support/Station.h"

#include "automation/SerializedModule.h"
#include "capture/CaptureThread.h"
#include "capture/PumpMap.h"
#include "journal/Journal.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace {

// Counts the polls that reach the module, so a side that did not poll cannot pass for cheap.
class CountingModule final : public tw::Module {
public:
    explicit CountingModule(tw::Module &module)
        : module_(module) {}
    bool InicializaSerial(std::int32_t port) override { return module_.InicializaSerial(port); }
    bool InicializaSocket(const QByteArray &address) override {
        return module_.InicializaSocket(address);
    }
    void FechaSerial() override { module_.FechaSerial(); }
    void FechaSocket() override { module_.FechaSocket(); }
    void LeAbastecimento(unsigned char *record) override {
        ++polls;
        module_.LeAbastecimento(record);
    }
    std::uint8_t SetPrice(std::uint8_t nozzle, double price, std::int32_t mode) override {
        return module_.SetPrice(nozzle, price, mode);
    }
    bool C_SetClock(const QByteArray &text) override { return module_.C_SetClock(text); }

    std::atomic<long> polls = 0;

private:
    tw::Module &module_;
};

// The floor: LeAbastecimento alone, on a thread of its own, 500 ms after the previous call
// ended, as the capture thread's timer runs.
class BarePoller {
public:
    explicit BarePoller(tw::Module &module)
        : context_(std::make_unique<QObject>()) {
        timer_ = new QTimer(context_.get());
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, context_.get(), [this, &module] {
            tw::FillBuffer record{};
            module.LeAbastecimento(record.data());
            if (polling_) {
                timer_->start(tw::CaptureThread::kPollIntervalMs);
            }
        });
        context_->moveToThread(&thread_);
        thread_.start();
    }
    ~BarePoller() {
        Stop();
        QMetaObject::invokeMethod(context_.get(), [this] { thread_.quit(); });
        thread_.wait();
    }
    void Start() {
        polling_ = true;
        QMetaObject::invokeMethod(context_.get(), [this] { timer_->start(0); });
    }
    void Stop() {
        polling_ = false;
        QMetaObject::invokeMethod(context_.get(), [this] { timer_->stop(); });
    }

private:
    QThread thread_;
    std::unique_ptr<QObject> context_; // lives on thread_
    QTimer *timer_ = nullptr;          // owned by context_
    std::atomic<bool> polling_ = false;
};

// This process's CPU seconds while the event loop runs for `ms`.
double CpuOfEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    const double start = twbench::ProcessCpuSeconds();
    loop.exec();
    return twbench::ProcessCpuSeconds() - start;
}

struct Turn {
    double cpuPerHour;
    long polls;
};

// One side's turn: started, a moment to settle, then `seconds` measured, then stopped.
Turn Measure(const std::function<void()> &start, const std::function<void()> &stop,
             const CountingModule &counter, int seconds) {
    start();
    CpuOfEventLoop(1500); // the first cycle opens the journal: not idling yet
    const long polls = counter.polls;
    const double cpu = CpuOfEventLoop(seconds * 1000);
    const Turn turn{cpu / seconds * 3600, counter.polls - polls};
    stop();
    CpuOfEventLoop(700); // a cycle in flight ends
    return turn;
}

void PrintSide(const char *label, const std::vector<Turn> &turns, int seconds) {
    std::vector<double> cpu;
    long polls = 0;
    for (const Turn &t : turns) {
        cpu.push_back(t.cpuPerHour);
        polls += t.polls;
    }
    const double median = twbench::Median(cpu);
    const double perCycle = median / 7200 * 1e6;
    std::printf("  %-30s %8.3f s CPU per hour (%6.4f %% of a core)  %6.1f us a cycle  %4.1f "
                "polls/s\n",
                label, median, median / 36, perCycle,
                static_cast<double>(polls) / (seconds * static_cast<double>(turns.size())));
}

int Run(int seconds, int rounds) {
    twbench::StationDatabase base;
    twbench::Simulator simulator;
    const std::unique_ptr<tw::LoadedModule> loaded = twbench::LoadStandInModule();
    CountingModule counter(*loaded);
    tw::SerializedModule module(counter); // as the window shares it
    if (!module.InicializaSocket(simulator.address())) {
        throw std::runtime_error("the module did not open its link to concentrator-sim");
    }
    tw::Connection connection(base.Settings());
    connection.Connect();
    const std::vector<qint32> bombas = tw::CarregarBombas(connection, 1, 2);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    const QString journalPath = dir.filePath(QLatin1String(tw::Journal::kFileName));
    QObject receiver;
    int reports = 0;
    tw::CaptureThread capture(
        tw::CaptureThread::Setup{
            module, connection, tw::CycleSettings{1, 2, QStringLiteral("S")}, bombas,
            [journalPath] { return std::make_unique<tw::Journal>(journalPath); },
            &QDateTime::currentDateTime, nullptr},
        &receiver, [&reports](const tw::CaptureReport &) { ++reports; });
    BarePoller floor(counter);

    const double loopAlone = CpuOfEventLoop(2000) / 2 * 3600;
    std::vector<Turn> captureTurns, floorTurns;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const auto captureTurn = [&] {
            return Measure([&] { capture.StartPolling(); }, [&] { capture.StopPolling(); }, counter,
                           seconds);
        };
        const auto floorTurn = [&] {
            return Measure([&] { floor.Start(); }, [&] { floor.Stop(); }, counter, seconds);
        };
        Turn c{}, f{};
        if (round % 2 == 0) {
            c = captureTurn();
            f = floorTurn();
        } else {
            f = floorTurn();
            c = captureTurn();
        }
        captureTurns.push_back(c);
        floorTurns.push_back(f);
        ratios.push_back(c.cpuPerHour / f.cpuPerHour);
    }
    const int reportsWhileIdle = reports;

    std::printf("idle station: \"00\" through libautomacao.so over TCP to concentrator-sim, %d "
                "rounds of %d s a side, sides alternating, medians\n",
                rounds, seconds);
    PrintSide("capture thread", captureTurns, seconds);
    PrintSide("floor: bare LeAbastecimento", floorTurns, seconds);
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("  ratio, capture thread / floor  %8.3f (range %.3f-%.3f); target at most 1.2\n",
                twbench::Median(ratios), *low, *high);
    std::printf("  the event loop alone, no timer %8.3f s CPU per hour\n", loopAlone);
    std::printf("  reports to the window: %d (an idle cycle wakes nobody)\n", reportsWhileIdle);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    int seconds = 20;
    int rounds = 3;
    return twbench::RunBench(argc, argv, "[--seconds N] [--rounds N]",
                             {{"--seconds", &seconds}, {"--rounds", &rounds}},
                             [&] { return Run(seconds, rounds); });
}
