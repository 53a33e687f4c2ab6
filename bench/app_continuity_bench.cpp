// What the totaliser check adds to keeping a fill: Journal::Take (the fill's reading judged
// against its nozzle's series, and kept with it in one synced insert) against
// Journal::TakeUnchecked (the same fill kept as before the check existed), each into a journal
// of its own in the same folder. Fills are spread over eight nozzles with readings that follow one
// another, as a station's do. The sides take turns fill by fill, the first of each pair
// alternating, so a drift of the disk falls on both; each round gives a ratio of the two sides'
// times, and the median of the rounds' ratios is the figure. The floor is the unchecked intake
// measured in the same run. Target: at most 1.02.
//
//   app_continuity_bench [--rounds N] [--fills N]   (the journals go to $TMPDIR or /tmp)
#include "journal/Journal.h"
#include "support/BenchMain.h"
#include "support/Measure.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kNozzles = 8;
constexpr int kWarmUpFills = 10;

// The fills of one side: nozzle i % 8, 3 to 60 litres, each reading its nozzle's last plus the
// volume.
class Fills {
public:
    tw::FillBuffer Next() {
        const int nozzle = count_ % kNozzles;
        const double volume = 3 + (count_ * 7919 % 57000) / 1000.0;
        readings_[nozzle] += volume;
        tw::TFillReading f;
        f.codigo_bico = QStringLiteral("%1").arg(nozzle + 1, 2, 10, QLatin1Char('0'));
        f.quantidade = volume;
        f.encerrante = readings_[nozzle];
        f.valor_unitario = 58990;
        f.valor_total = qint64(volume * 58990);
        f.data = QStringLiteral("13/12/2026");
        f.hora = QStringLiteral("%1:%2").arg(count_ / 60 % 24).arg(count_ % 60);
        f.texto_bruto = QStringLiteral("fill %1").arg(count_);
        ++count_;
        return tw::EncodeFillReading(f);
    }

private:
    int count_ = 0;
    double readings_[kNozzles] = {100000, 200000, 300000, 400000, 500000, 600000, 700000, 800000};
};

struct Side {
    tw::Journal journal;
    Fills fills;
    bool checked;

    // Seconds to keep one fill.
    double Keep(const QDateTime &at) {
        const tw::FillBuffer record = fills.Next();
        const auto start = Clock::now();
        const bool kept = checked ? journal.Take(record, at).has_value()
                                  : journal.TakeUnchecked(record, at).has_value();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!kept) {
            throw std::runtime_error("a benchmark fill was not kept");
        }
        return seconds;
    }
};

} // namespace

int main(int argc, char **argv) {
    int rounds = 41;
    int fillsPerRound = 200;
    return twbench::RunBench(
        argc, argv, "[--rounds N] [--fills N]",
        {{"--rounds", &rounds}, {"--fills", &fillsPerRound}}, [&] {
            QTemporaryDir dir;
            Side unchecked{tw::Journal(dir.filePath(QStringLiteral("floor.sqlite"))), {}, false};
            Side checked{tw::Journal(dir.filePath(QStringLiteral("checked.sqlite"))), {}, true};
            const QDateTime at = QDateTime::currentDateTime();
            for (int i = 0; i < kWarmUpFills; ++i) {
                unchecked.Keep(at);
                checked.Keep(at);
            }
            // Fill by fill the sides take turns, the first of each pair alternating.
            std::vector<double> floor, withCheck, ratios;
            for (int round = 0; round < rounds; ++round) {
                double a = 0, b = 0;
                for (int i = 0; i < fillsPerRound; ++i) {
                    if (i % 2 == 0) {
                        a += unchecked.Keep(at);
                        b += checked.Keep(at);
                    } else {
                        b += checked.Keep(at);
                        a += unchecked.Keep(at);
                    }
                }
                floor.push_back(a / fillsPerRound);
                withCheck.push_back(b / fillsPerRound);
                ratios.push_back(b / a);
            }
            std::printf("journal folder: %s\n", qUtf8Printable(dir.path()));
            std::printf("rounds: %d of %d fills a side\n", rounds, fillsPerRound);
            std::printf("floor, a fill kept unchecked: %8.1f us (median)\n",
                        twbench::Median(floor) * 1e6);
            std::printf("a fill kept and checked:      %8.1f us (median)\n",
                        twbench::Median(withCheck) * 1e6);
            std::printf("ratio to the floor: %.3f (median of the rounds' ratios; target <= 1.02)\n",
                        twbench::Median(ratios));
            return 0;
        });
}
