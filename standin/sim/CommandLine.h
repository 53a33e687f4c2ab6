#pragma once

// concentrator-sim's command line: every option read and checked before anything starts.

#include "sim/Concentrator.h"
#include "sim/Generator.h"
#include "sim/Scenario.h"
#include "sim/Server.h"

#include <optional>
#include <vector>

namespace standin {

struct CommandLine {
    Concentrator::Options concentrator;
    ServerOptions server;
    std::vector<QueuedFill> fills; // from the scenario files, in order
    std::optional<GeneratorOptions> generator;
};

// Reads argv[1..] into out. When the program is to end at once, its exit code: 0 after --help
// (printed on standard output), 2 for a usage or scenario error, 1 for a log that cannot be
// written (each explained on standard error).
std::optional<int> ReadCommandLine(int argc, const char *const *argv, CommandLine &out);

} // namespace standin
