#pragma once

// The module's side of one link to the concentrator: request and answer with a deadline,
// stale answers skipped by sequence number, and a broken link reopened on the next request.

#include "Fd.h"
#include "Io.h"
#include "Wire.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace standin {

class Link {
public:
    enum class Kind { None, Tcp, Serial };
    enum class Outcome {
        Answer,    // fields hold the answer
        Timeout,   // no answer in time; the link stays
        Malformed, // an answer that cannot be read; the link stays
        Down,      // no link, or it broke; the next request tries to reopen it
    };
    struct Result {
        Outcome outcome;
        Fields fields;
        std::string line = {}; // the answer as it came, line feed removed
    };

    ~Link() { Close({}); }

    // Each closes any link first and opens the new one; false when no concentrator answered
    // within the timeout.
    bool OpenTcp(const Endpoint &endpoint, int timeoutMs);
    bool OpenSerial(const std::string &device, int timeoutMs);
    // Sends farewell (when not empty and the link is up) without waiting, then closes.
    void Close(const Fields &farewell);

    Kind kind() const { return kind_; }
    // request: the command, then its arguments; the sequence number goes in between.
    Result Request(Fields request);

private:
    bool open(Kind kind, int timeoutMs);
    bool reopen();
    bool greet();
    Result await(const std::string &command, const std::string &seq, Clock::time_point deadline);
    // Waits at most waitMs for bytes; -1 with EAGAIN when none came.
    ssize_t receive(char *buffer, std::size_t size, int waitMs);
    void drain();
    void drop();
    std::string nextSeq();

    Kind kind_ = Kind::None;
    Endpoint endpoint_;
    std::string device_;
    int timeoutMs_ = 1000;
    Fd fd_;
    LineSplitter in_;
    std::uint32_t seq_ = 0;
    bool dirty_ = false; // input may hold leftovers of an abandoned answer
    int receiveTimeoutMs_ = 0;
    Clock::time_point retryAt_{};
};

} // namespace standin
