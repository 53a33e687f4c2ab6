#pragma once

// Faults the simulator can inject, each on the Nth counted request (FILL, PRICE and CLOCK,
// counted from 1 over the simulator's life; HELLO and BYE are not counted).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

enum class FaultKind {
    Close,          // close the connection instead of answering
    Slow,           // answer after a pause
    Malformed,      // answer with a wrong checksum
    Truncated,      // send the first half of the answer only
    TruncatedClose, // send the first half of the answer, then close
    Garbage,        // send a line of random bytes instead of the answer
    Overlong,       // send a line far longer than any message instead of the answer
};

struct Fault {
    FaultKind kind;
    std::uint64_t request;
    int pauseMs = 0; // Slow only
};

// "KIND@N" or "slow@N:MS", kinds close, slow, malformed, truncated, truncated-close, garbage,
// overlong.
std::optional<Fault> ParseFault(std::string_view text, std::string &error);

const Fault *FaultFor(const std::vector<Fault> &faults, std::uint64_t request);

} // namespace standin
