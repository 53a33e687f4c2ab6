#pragma once

// Believable random fills for demonstrations: a steady price per nozzle, volumes of a few to
// sixty litres, the amount rounded to cents, and each nozzle's totaliser always growing, but
// where a fault asks for a gap or a reset.

#include "Fill.h"
#include "Io.h"

#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace standin {

struct GeneratorOptions {
    double fillsPerMinute = 0;
    std::vector<std::string> nozzles;
    std::uint64_t seed = 0;
    std::map<std::string, std::int64_t> unitPrices; // nozzle -> × 10000; at random otherwise
    // Counted over generated fills from 1:
    std::set<std::uint64_t> drops;  // dispensed (the totaliser moves on) but never served
    std::set<std::uint64_t> resets; // the nozzle's totaliser is set to 0 just before it
};

class Generator {
public:
    explicit Generator(const GeneratorOptions &options);

    Clock::time_point due() const { return due_; }
    // The next fill, dated now, or none when it is one to drop; schedules the one after it.
    std::optional<WireFill> Next(std::time_t now);

private:
    struct Nozzle {
        std::string code;
        std::int64_t unitPrice; // × 10000
        std::int64_t totaliserMl;
    };
    void schedule();

    double intervalSeconds_;
    std::vector<Nozzle> nozzles_;
    std::set<std::uint64_t> drops_;
    std::set<std::uint64_t> resets_;
    std::uint64_t generated_ = 0;
    std::mt19937_64 random_;
    Clock::time_point due_;
};

} // namespace standin
