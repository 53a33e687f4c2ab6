#pragma once

// Scenario files: one fill per line,
//   nozzle|amount|volume|unit price|date|time|raw text|pulses|totaliser
// '#' starts a comment line; blank lines are skipped. Texts are taken byte for byte (%HH
// stands for any byte); amount and unit price have at most four decimals.

#include "Fill.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// "12.5" -> 125000; at most four decimals, optional sign.
std::optional<std::int64_t> ParseFixed4(std::string_view text);

// One line's fill (id left 0), or the reason it is refused.
std::optional<WireFill> ParseScenarioLine(std::string_view line, std::string &error);

// Appends the file's fills to out; false with "FILE:LINE: reason" in error.
bool LoadScenario(const std::string &path, std::vector<WireFill> &out, std::string &error);

} // namespace standin
