/*
 * Keeps a connection's answers queued in order and, from Flush, writes those that are due.
 */
#include "sim/Peer.h"

namespace standin {

namespace {
constexpr auto kWriteTimeout = std::chrono::seconds(2);
}

void Peer::Queue(Outgoing answer) {
    // closing_ is set as soon as an answer that closes is queued, before that answer is written.
    closing_ = closing_ || answer.closeAfter;
    out_.push_back(std::move(answer));
}

bool Peer::Flush(const std::function<void(std::uint64_t)> &handedOver) {
    // Flush stops at the first answer not yet due, so a later answer with an earlier due time
    // still waits behind it.
    while (!out_.empty() && out_.front().due <= Clock::now()) {
        const Outgoing answer = std::move(out_.front());
        out_.pop_front();
        if (!answer.bytes.empty() &&
            !WriteAll(fd_.get(), socket_, answer.bytes, Clock::now() + kWriteTimeout))
            return false;
        // handedOver is called only after the bytes were written in full, so a failed write never
        // reports the fill.
        if (answer.fill != 0)
            handedOver(answer.fill);
        if (answer.closeAfter)
            return false;
    }
    return true;
}

std::optional<Clock::time_point> Peer::NextDue() const {
    if (out_.empty())
        return std::nullopt;
    return out_.front().due;
}

void Peer::Reopen(Fd fd) {
    fd_ = std::move(fd);
    in_.Reset();
    // Answers still queued for the old session are dropped.
    out_.clear();
    closing_ = false;
}

} // namespace standin
