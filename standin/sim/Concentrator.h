#pragma once

// What the simulated concentrator answers: fills from its queue (each kept until the module
// acknowledges it), prices and clock settings journaled with their exact arguments.

#include "Fill.h"

#include <deque>
#include <map>
#include <string>

namespace standin {

class Concentrator {
public:
    struct Options {
        std::map<unsigned, unsigned> priceResults; // nozzle -> result code; 1 (Ok) otherwise
        bool clockResult = true;
        std::string journalPath; // one line appended per SetPrice / C_SetClock; none when empty
    };

    // Fill ids count up from firstId; a random start keeps ids of different runs apart, so an
    // acknowledgement meant for an earlier run never releases a fill of this one.
    Concentrator(Options options, std::uint64_t firstId);

    void Add(WireFill fill);
    std::size_t Pending() const { return queue_.size(); }

    // FILL, PRICE and CLOCK are the requests that faults count.
    static bool Counted(const Fields &request);
    // The frame answering one request; empty when none is due (BYE).
    std::string Handle(const Fields &request);

private:
    void acknowledge(const std::string &ack);
    void journal(const std::string &line) const;

    struct Queued {
        std::uint64_t id;
        std::string body; // the fill's fields as they go on the wire, escaped once
    };
    Options options_;
    std::uint64_t nextId_;
    std::deque<Queued> queue_;
};

// The journal's form of a text: bytes outside printable ASCII, blanks and '%' as %HH.
std::string JournalText(const std::string &text);

} // namespace standin
