#pragma once

// Scenario files: one fill per line,
//   nozzle|amount|volume|unit price|date|time|raw text|pulses|totaliser
// '#' starts a comment line; blank lines are skipped. Texts are taken byte for byte (%HH
// stands for any byte); amount and unit price have at most four decimals. A line that starts
// with '!' is served unchecked: its fields (1 to 13 of them) go on the wire after the id as
// written, so a test can send a fill that a module has to refuse.

#include "Fill.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// "12.5" -> 125000; at most four decimals, optional sign.
std::optional<std::int64_t> ParseFixed4(std::string_view text);
// 125000 -> "12.5": the shortest text ParseFixed4 reads back to the same value.
std::string FormatFixed4(std::int64_t value);

// A fill as the concentrator queues it: the fields that follow its id on the wire, and the
// fill as a scenario line (for the log of fills served).
struct QueuedFill {
    Fields wire;
    std::string line;
};
QueuedFill ForQueue(const WireFill &fill);

// One line's fill (id left 0), or the reason it is refused.
std::optional<WireFill> ParseScenarioLine(std::string_view line, std::string &error);
// The line ParseScenarioLine reads back to the same fill (NaN payloads aside).
std::string ScenarioLine(const WireFill &fill);
// The part of an unchecked line after '!': its fields, only unescaped.
std::optional<QueuedFill> ParseUncheckedLine(std::string_view line, std::string &error);

// Appends the file's fills to out; false with "FILE:LINE: reason" in error.
bool LoadScenario(const std::string &path, std::vector<QueuedFill> &out, std::string &error);

} // namespace standin
