#pragma once

#include <optional>
#include <string>

namespace tw {

// "--version" and "--help" answer at once, touching neither the settings, the lock nor the
// database; every other argument is ignored. Returns the text to print, if any.
std::optional<std::string> CommandLineAnswer(int argc, char **argv);

} // namespace tw
