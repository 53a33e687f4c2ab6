/*
 * Builds random fills on a random schedule. The constructor fixes each nozzle's price and starting
 * totaliser, schedule moves the due time on by a random share of the mean interval, and Next picks
 * a nozzle and a volume, advances that nozzle's totaliser and builds the fill's fields and raw
 * text. Every draw comes from one seeded mt19937_64 in a fixed order, so a seed repeats the same
 * fills.
 */
#include "sim/Generator.h"

#include <cmath>
#include <cstdio>

namespace standin {

Generator::Generator(const GeneratorOptions &options)
    : intervalSeconds_(60.0 / options.fillsPerMinute)
    , drops_(options.drops)
    , resets_(options.resets)
    , random_(options.seed)
    , due_(Clock::now()) {
    for (const std::string &code : options.nozzles) {
        // Prices like 5.899: whole tenths of a cent, as pumps show them. (Drawn even when given,
        // so a seed yields the same fills whatever prices are set.)
        std::int64_t price = std::uniform_int_distribution<std::int64_t>(4500, 6999)(random_) * 10;
        if (const auto it = options.unitPrices.find(code); it != options.unitPrices.end())
            price = it->second;
        const std::int64_t totaliser =
            std::uniform_int_distribution<std::int64_t>(10'000'000, 900'000'000)(random_);
        nozzles_.push_back({code, price, totaliser});
    }
    schedule();
}

void Generator::schedule() {
    // Irregular like real traffic, the given rate on average.
    const double factor = std::uniform_real_distribution<double>(0.5, 1.5)(random_);
    // due_ grows from its own last value rather than from now, so a late call to Next does not
    // lower the average rate.
    due_ += std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(intervalSeconds_ * factor));
}

std::optional<WireFill> Generator::Next(std::time_t now) {
    const std::uint64_t number = ++generated_;
    // nozzles_ must not be empty, or size() - 1 wraps around.
    Nozzle &n =
        nozzles_[std::uniform_int_distribution<std::size_t>(0, nozzles_.size() - 1)(random_)];
    const std::int64_t ml = std::uniform_int_distribution<std::int64_t>(3000, 60000)(random_);
    // For example, 20000 ml at 58990 gives 20000 × 58990 / 1e5 = 11798 cents.
    const std::int64_t cents = std::llround(double(ml) * double(n.unitPrice) / 1e5);
    // The reset comes before this fill's volume is added, so the fill's totaliser reads only its
    // own volume.
    if (resets_.contains(number))
        n.totaliserMl = 0; // a new totaliser
    n.totaliserMl += ml;
    // The drop check comes after the totaliser and schedule move on, so a dropped fill still
    // leaves a gap and a pause, and later draws stay the same.
    schedule();
    if (drops_.contains(number))
        return std::nullopt; // dispensed, never served: a gap in the totaliser

    WireFill fill;
    fill.nozzle = n.code;
    fill.volume = double(ml) / 1000.0;
    fill.unitPrice = n.unitPrice;
    // The amount is in ten-thousandths, the same scale as unitPrice, so cents are multiplied by
    // 100.
    fill.amount = cents * 100;
    fill.pulses = static_cast<std::int32_t>(ml / 10);
    fill.totaliser = double(n.totaliserMl) / 1000.0;

    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    fill.date = text;
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    fill.time = text;
    // For example, nozzle 1 with 20 litres at 5.899 gives "1 ", the date and time, then "020.000L
    // 5.899   117.98".
    std::snprintf(text, sizeof text, "%-2s %s %s %07.3fL %6.3f %8.2f", n.code.c_str(),
                  fill.date.c_str(), fill.time.c_str(), fill.volume, double(n.unitPrice) / 1e4,
                  double(cents) / 100.0);
    fill.raw = text;
    return fill;
}

} // namespace standin
