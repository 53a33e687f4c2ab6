#pragma once

// One connection to the simulator (or its serial line) and the answers waiting to go out on
// it: in the order they were given, none before its time, so a slow concentrator can answer
// late without holding up anything else.

#include "Fd.h"
#include "Io.h"
#include "Wire.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace standin {

class Peer {
public:
    struct Outgoing {
        Clock::time_point due;
        std::string bytes;      // may be empty: a close with nothing before it
        std::uint64_t fill = 0; // the fill an intact answer carries, 0 for none
        bool closeAfter = false;
    };

    Peer(Fd fd, bool socket)
        : fd_(std::move(fd))
        , socket_(socket) {}

    int fd() const { return fd_.get(); }
    bool socket() const { return socket_; }
    LineSplitter &in() { return in_; }
    // Once a close is queued, later requests are not answered.
    bool closing() const { return closing_; }

    void Queue(Outgoing answer);
    // Writes every answer that is due; handedOver(id) hears of each intact fill answer written.
    // False when the peer is to be closed (a write failed, or a close was due).
    bool Flush(const std::function<void(std::uint64_t)> &handedOver);
    std::optional<Clock::time_point> NextDue() const;
    // A serial line opened again: nothing half read or waiting is meant for the new session.
    void Reopen(Fd fd);

private:
    Fd fd_;
    bool socket_;
    LineSplitter in_;
    std::deque<Outgoing> out_;
    bool closing_ = false;
};

} // namespace standin
