// concentrator-sim: a pump-automation concentrator for tests, demonstrations and checking a
// station's set-up without pumps. Usage: concentrator-sim --help
#include "sim/CommandLine.h"

int main(int argc, char **argv) {
    using namespace standin;
    CommandLine options;
    if (const auto exit = ReadCommandLine(argc, argv, options))
        return *exit;
    Concentrator concentrator(std::move(options.concentrator));
    for (const QueuedFill &fill : options.fills)
        concentrator.Add(fill);
    std::optional<Generator> generator;
    if (options.generator)
        generator.emplace(*options.generator);
    return RunServer(concentrator, generator ? &*generator : nullptr, options.server);
}
