#pragma once

// Believable random fills for demonstrations: a steady price per nozzle, volumes of a few to
// sixty litres, the amount rounded to cents, and each nozzle's totaliser always growing.

#include "Fill.h"
#include "Io.h"

#include <ctime>
#include <random>
#include <vector>

namespace standin {

class Generator {
public:
    Generator(double fillsPerMinute, const std::vector<std::string> &nozzles, std::uint64_t seed);

    Clock::time_point due() const { return due_; }
    // The next fill, dated now; schedules the one after it.
    WireFill Next(std::time_t now);

private:
    struct Nozzle {
        std::string code;
        std::int64_t unitPrice; // × 10000
        std::int64_t totaliserMl;
    };
    void schedule();

    double intervalSeconds_;
    std::vector<Nozzle> nozzles_;
    std::mt19937_64 random_;
    Clock::time_point due_;
};

} // namespace standin
