#pragma once

// The simulator's event loop: a TCP listener with any number of connections, or one serial
// line; fills generated on time; faults applied to the requests they name.

#include "Io.h"
#include "sim/Concentrator.h"
#include "sim/Faults.h"
#include "sim/Generator.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace standin {

struct ServerOptions {
    std::optional<Endpoint> listen; // TCP, or
    std::string serialDevice;       // a serial line
    std::vector<Fault> faults;
    std::string readyFile; // gets the port (or the device) once requests are accepted
    bool verbose = false;  // every request and answer on stderr
    int delayMs = 0;       // FILL, PRICE and CLOCK answers go out this late
};

// Runs until SIGINT or SIGTERM; returns the process exit code.
int RunServer(Concentrator &concentrator, Generator *generator, const ServerOptions &options);

} // namespace standin
