#pragma once

// What the simulated concentrator answers: fills from its queue (each kept until the module
// acknowledges it), prices and clock settings journaled with their exact arguments.

#include "Fd.h"
#include "Fill.h"
#include "sim/Scenario.h"

#include <deque>
#include <functional>
#include <map>
#include <string>

namespace standin {

class Concentrator {
public:
    struct Options {
        std::map<unsigned, unsigned> priceResults; // nozzle -> result code; 1 (Ok) otherwise
        bool clockResult = true;
        std::string journalPath; // one line appended per SetPrice / C_SetClock; none when empty
        File servedLog;          // one scenario line per fill handed over; none when empty
    };

    // Wall-clock microseconds since the epoch.
    using MicrosecondClock = std::function<std::uint64_t()>;

    // A fill gets its id when first put in an answer: the clock's microseconds, or one more
    // than the id before when that is larger. No run serves more than one fill a microsecond,
    // so every id of a run lies above every id an earlier run handed out, and an
    // acknowledgement left over from an earlier run never releases a fill of this one.
    explicit Concentrator(Options options, MicrosecondClock now = WallClockMicroseconds);

    void Add(const QueuedFill &fill);
    std::size_t Pending() const { return queue_.size(); }

    // FILL, PRICE and CLOCK are the requests that faults and the delay act on.
    static bool Counted(const Fields &request);
    struct Answer {
        std::string frame;      // empty when no answer is due (BYE)
        std::uint64_t fill = 0; // the id of the fill the answer carries, 0 for none
    };
    Answer Handle(const Fields &request);
    // The answer carrying fill id went out whole: the first time, the fill goes in the log of
    // fills served.
    void HandedOver(std::uint64_t id);

    static std::uint64_t WallClockMicroseconds();

private:
    // true when a fill was waiting under that id
    bool acknowledge(const std::string &ack);
    void journal(const std::string &line) const;
    std::uint64_t nextId();

    struct Queued {
        std::uint64_t id = 0; // 0 until first served
        std::string body;     // the fields after the id as they go on the wire, escaped once
        std::string line;     // the fill as a scenario line
        bool handedOver = false;
    };
    Options options_;
    MicrosecondClock now_;
    std::uint64_t lastId_ = 0;
    std::deque<Queued> queue_;
};

// The journal's form of a text: bytes outside printable ASCII, blanks and '%' as %HH.
std::string JournalText(const std::string &text);

} // namespace standin
