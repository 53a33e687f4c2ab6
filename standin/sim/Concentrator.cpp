/*
 * The simulated concentrator serves fills from a queue. The fill at the front is sent again on
 * every FILL until an acknowledgement names its id, which nextId gives it the first time it is
 * served. Handle dispatches on the command and returns the frame together with the id of any fill
 * it carries. The caller calls HandedOver once that frame was written whole, and the fill is
 * logged the first time. PRICE and CLOCK change no state but are journaled to standard output and
 * to the journal file.
 */
#include "sim/Concentrator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>

namespace standin {

// For example, "a b%" becomes a%20b%25. Escaping '%' itself keeps the form readable back without
// ambiguity.
std::string JournalText(const std::string &text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

Concentrator::Concentrator(Options options, MicrosecondClock now)
    : options_(std::move(options))
    , now_(std::move(now)) {}

std::uint64_t Concentrator::WallClockMicroseconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

std::uint64_t Concentrator::nextId() {
    // Never below the one before, even when the clock is set back.
    lastId_ = std::max(lastId_ + 1, now_());
    return lastId_;
}

void Concentrator::Add(const QueuedFill &fill) {
    // Id 0 marks the fill as not yet served. The body is encoded once here and reused for every
    // serving.
    queue_.push_back({0, EncodeBody(fill.wire), fill.line});
}

void Concentrator::HandedOver(std::uint64_t id) {
    // Almost always the first one; a fill no longer queued was acknowledged, so handed over
    // before.
    const auto it =
        std::find_if(queue_.begin(), queue_.end(), [&](const Queued &q) { return q.id == id; });
    // The handedOver flag keeps a fill that is served again, because no acknowledgement came yet,
    // from being logged twice.
    if (it == queue_.end() || it->handedOver)
        return;
    it->handedOver = true;
    std::FILE *log = options_.servedLog.get();
    // The flush moves each line out of the stdio buffer at once, so the log does not lag behind
    // the fills served.
    if (log && (std::fprintf(log, "%s\n", it->line.c_str()) < 0 || std::fflush(log) != 0))
        std::fprintf(stderr, "concentrator-sim: cannot write the log of fills served: %s\n",
                     std::strerror(errno));
}

bool Concentrator::Counted(const Fields &request) {
    // The request must hold at least the command.
    const std::string &c = request.front();
    return c == "FILL" || c == "PRICE" || c == "CLOCK";
}

bool Concentrator::acknowledge(const std::string &ack) {
    const auto id = ParseUInt64(ack);
    // No fill is ever served under 0, so 0 and a text that does not parse acknowledge nothing.
    if (!id || *id == 0)
        return false;
    // Almost always the first one: a queue of thousands must not cost a scan per request.
    if (!queue_.empty() && queue_.front().id == *id) {
        queue_.pop_front();
        return true;
    }
    // Otherwise the whole queue is scanned. Ids grow with each serving, so at most one entry
    // matches.
    return std::erase_if(queue_, [&](const Queued &q) { return q.id == *id; }) > 0;
}

void Concentrator::journal(const std::string &line) const {
    // Each line always goes to standard output, flushed so that a reader of the pipe sees it at
    // once. The file is opened and closed for every line, and a failure to open it goes
    // unreported.
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (options_.journalPath.empty())
        return;
    if (std::FILE *f = std::fopen(options_.journalPath.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

Concentrator::Answer Concentrator::Handle(const Fields &request) {
    const std::string &command = request.front();
    // seq echoes the request's second field, or "0" when there is none, so even an ERR answer
    // carries a sequence number.
    const std::string seq = request.size() > 1 ? request[1] : "0";
    const auto error = [&](const char *reason) {
        return Answer{EncodeFrame({"ERR", seq, reason})};
    };

    if (command == "HELLO")
        return {EncodeFrame({"HELLO", seq, "TWA1"})};
    // BYE's optional acknowledgement still releases a fill, but no answer goes out.
    if (command == "BYE") {
        if (request.size() == 3)
            acknowledge(request[2]);
        return {};
    }
    if (command == "ACK") {
        if (request.size() != 3)
            return error("ACK takes a fill id");
        return {EncodeFrame({"ACK", seq, acknowledge(request[2]) ? "1" : "0"})};
    }
    // FILL acknowledges the fill before and asks for the next in one request. Fields FILL, 8, <id>
    // remove that fill and then serve the new front. An acknowledgement that matches nothing is
    // ignored, and the same front is sent again.
    if (command == "FILL") {
        if (request.size() != 3)
            return error("FILL takes an acknowledgement");
        acknowledge(request[2]);
        if (queue_.empty())
            return {EncodeFrame({"FILL", seq, "0"})};
        Queued &first = queue_.front();
        // The id is given on first serving only, so every resend of an unacknowledged front
        // carries the same id.
        if (first.id == 0)
            first.id = nextId();
        // The body is already encoded, so it is joined after the id with '|' rather than passing
        // through EncodeBody a second time. The id goes back to the caller for HandedOver.
        return {Seal(EncodeBody({"FILL", seq, std::to_string(first.id)}) + '|' + first.body),
                first.id};
    }
    if (command == "PRICE") {
        if (request.size() != 5)
            return error("PRICE takes nozzle, price and mode");
        const auto nozzle = ParseUInt64(request[2]);
        const auto price = ParseDouble(request[3]);
        // A missing or unreadable mode becomes INT64_MIN, which the range check below refuses, so
        // only modes that fit in 32 bits reach the journal.
        const std::int64_t mode = ParseInt64(request[4]).value_or(INT64_MIN);
        if (!nozzle || *nozzle > 255 || !price || mode < std::numeric_limits<std::int32_t>::min() ||
            mode > std::numeric_limits<std::int32_t>::max())
            return error("PRICE takes nozzle, price and mode");
        // Mode 3 answers the --price-result given for the nozzle, or 1 otherwise. Any other valid
        // mode answers 3, whatever the nozzle.
        unsigned result = 1;
        if (mode != 3)
            result = 3; // the only mode this concentrator knows sets the nozzle's price
        else if (const auto it = options_.priceResults.find(unsigned(*nozzle));
                 it != options_.priceResults.end())
            result = it->second;
        journal("SetPrice nozzle=" + std::to_string(*nozzle) + " price=" + FormatDouble(*price) +
                " mode=" + std::to_string(mode) + " result=" + std::to_string(result));
        return {EncodeFrame({"PRICE", seq, std::to_string(result)})};
    }
    if (command == "CLOCK") {
        if (request.size() != 3)
            return error("CLOCK takes one text");
        // The text is journaled but not parsed; the answer is always the configured clockResult.
        const bool ok = options_.clockResult;
        journal("C_SetClock text=" + JournalText(request[2]) + " result=" + (ok ? "1" : "0"));
        return {EncodeFrame({"CLOCK", seq, ok ? "1" : "0"})};
    }
    return error("unknown command");
}

} // namespace standin
