#pragma once

// Blocking-with-deadline helpers over non-blocking descriptors.

#include "Fd.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline, at least 0.
int MillisecondsLeft(Clock::time_point deadline);

// Writes everything; false on error, closed peer or deadline. On a socket it never raises
// SIGPIPE, which would end the host program.
bool WriteAll(int fd, bool socket, std::string_view data, Clock::time_point deadline);

// "host", "host:port", "[v6]" or "[v6]:port"; empty when the text is not an address.
struct Endpoint {
    std::string host;
    std::string port;
};
std::optional<Endpoint> ParseEndpoint(std::string_view text, std::string_view defaultPort);

// A connected, non-blocking TCP socket with Nagle off; empty when none answered in time.
Fd ConnectTcp(const Endpoint &endpoint, Clock::time_point deadline);

// The device opened non-blocking in raw mode, 19200 baud 8N1, both queues flushed.
Fd OpenSerial(const std::string &device);

// Makes a descriptor raw 19200 8N1; false when it is not a terminal.
bool ConfigureSerial(int fd);

} // namespace standin
