/*
 * Keeps one request-and-answer connection to the concentrator over TCP or a serial line. Opening
 * records the target and kind, then reopen connects and checks the peer with a HELLO exchange.
 * Request numbers each message, writes it and lets await read until the answer with the same
 * command and sequence number. A broken connection is dropped but its kind kept, so a later
 * Request reconnects, and leftovers from an abandoned answer are drained first.
 */
#include "module/Link.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace standin {

namespace {

constexpr auto kRetryPause = std::chrono::seconds(1);
constexpr char kHello[] = "TWA1";

} // namespace

bool Link::OpenTcp(const Endpoint &endpoint, int timeoutMs) {
    // Closing first, without a farewell, discards any earlier connection before the new target is
    // set.
    Close({});
    endpoint_ = endpoint;
    return open(Kind::Tcp, timeoutMs);
}

bool Link::OpenSerial(const std::string &device, int timeoutMs) {
    Close({});
    device_ = device;
    return open(Kind::Serial, timeoutMs);
}

bool Link::open(Kind kind, int timeoutMs) {
    kind_ = kind;
    timeoutMs_ = timeoutMs;
    if (reopen())
        return true;
    // A failed first open leaves the link closed, so Request answers Down at once and never
    // retries.
    kind_ = Kind::None;
    return false;
}

void Link::Close(const Fields &farewell) {
    if (fd_ && !farewell.empty()) {
        Fields message{farewell.front(), nextSeq()};
        message.insert(message.end(), farewell.begin() + 1, farewell.end());
        // The deadline is already now, so on the non-blocking serial line a farewell that cannot
        // be written at once is given up; the TCP socket blocks up to its send time-out.
        WriteAll(fd_.get(), kind_ == Kind::Tcp, EncodeFrame(message), Clock::now());
    }
    drop();
    kind_ = Kind::None;
}

Link::Result Link::Request(Fields request) {
    if (kind_ == Kind::None)
        return {Outcome::Down, {}};
    if (!fd_) {
        // Reopening costs a timeout when the concentrator is away: not on every poll.
        if (Clock::now() < retryAt_)
            return {Outcome::Down, {}};
        if (!reopen()) {
            retryAt_ = Clock::now() + kRetryPause;
            return {Outcome::Down, {}};
        }
    }
    // Bytes left by an abandoned or bad answer are thrown away first so they cannot pass for this
    // answer; drain may find the connection closed, hence the check below.
    if (dirty_)
        drain();
    if (!fd_)
        return {Outcome::Down, {}};

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    const std::string seq = nextSeq();
    // {"FILL", "5"} goes out as FILL, the new sequence number, then 5.
    request.insert(request.begin() + 1, seq);
    if (!WriteAll(fd_.get(), kind_ == Kind::Tcp, EncodeFrame(request), deadline)) {
        drop();
        return {Outcome::Down, {}};
    }
    return await(request.front(), seq, deadline);
}

bool Link::reopen() {
    drop();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    fd_ = kind_ == Kind::Tcp ? ConnectTcp(endpoint_, deadline) : standin::OpenSerial(device_);
    if (fd_ && kind_ == Kind::Tcp) {
        // Reads and writes block, each bounded by the socket's time-outs.
        const timeval tv{timeoutMs_ / 1000, (timeoutMs_ % 1000) * 1000};
        ::setsockopt(fd_.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        receiveTimeoutMs_ = timeoutMs_;
        ::fcntl(fd_.get(), F_SETFL, ::fcntl(fd_.get(), F_GETFL) & ~O_NONBLOCK);
    }
    if (fd_ && greet())
        return true;
    drop();
    return false;
}

bool Link::greet() {
    // Something that accepts a connection is not necessarily a concentrator.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    const std::string seq = nextSeq();
    if (!WriteAll(fd_.get(), kind_ == Kind::Tcp, EncodeFrame({"HELLO", seq, kHello}), deadline))
        return false;
    const Result answer = await("HELLO", seq, deadline);
    // The answer must echo kHello in its third field.
    return answer.outcome == Outcome::Answer && answer.fields.size() >= 3 &&
           answer.fields[2] == kHello;
}

Link::Result Link::await(const std::string &command, const std::string &seq,
                         Clock::time_point deadline) {
    char buffer[4096];
    bool first = true;
    while (true) {
        while (auto line = in_.Next()) {
            // Any unreadable line, even one answering an earlier request, ends the wait as
            // Malformed.
            auto fields = line->overlong ? std::nullopt : DecodeFrame(line->text);
            if (!fields || fields->size() < 2) {
                dirty_ = true;
                return {Outcome::Malformed, {}};
            }
            if ((*fields)[1] != seq)
                continue; // the late answer to a request already given up
            if ((*fields)[0] != command) {
                dirty_ = true; // ERR, or an answer to something else
                return {Outcome::Malformed, std::move(*fields)};
            }
            return {Outcome::Answer, std::move(*fields), std::move(line->text)};
        }
        const int left = MillisecondsLeft(deadline);
        if (left == 0) {
            dirty_ = true;
            return {Outcome::Timeout, {}};
        }
        // The first wait uses the full time-out, which for TCP equals the receive time-out set at
        // reopen, so no setsockopt call is needed; later waits shrink to the time left.
        const ssize_t n = receive(buffer, sizeof buffer, first ? timeoutMs_ : left);
        first = false;
        if (n > 0) {
            in_.Feed(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            dirty_ = true;
            return {Outcome::Timeout, {}};
        } else {
            drop(); // closed by the concentrator, or a line error
            return {Outcome::Down, {}};
        }
    }
}

ssize_t Link::receive(char *buffer, std::size_t size, int waitMs) {
    if (kind_ == Kind::Tcp) {
        // A blocking read bounded by the socket's receive timeout: one system call per
        // answer, where poll and read would be two.
        if (waitMs != receiveTimeoutMs_) {
            const timeval tv{waitMs / 1000, (waitMs % 1000) * 1000};
            ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            receiveTimeoutMs_ = waitMs;
        }
        return ::recv(fd_.get(), buffer, size, 0);
    }
    pollfd p{fd_.get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, waitMs);
    if (ready <= 0) {
        // A poll error keeps its errno, so EINTR makes await try again.
        errno = ready == 0 ? EAGAIN : errno;
        return -1;
    }
    return ::read(fd_.get(), buffer, size);
}

void Link::drain() {
    in_.Reset();
    dirty_ = false;
    char buffer[4096];
    // At most 64 reads of 4096 bytes, so a peer that keeps sending cannot hold the caller; the
    // loop stops at the first read that would block.
    for (int i = 0; i < 64; ++i) {
        const ssize_t n = kind_ == Kind::Tcp
                              ? ::recv(fd_.get(), buffer, sizeof buffer, MSG_DONTWAIT)
                              : ::read(fd_.get(), buffer, sizeof buffer);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            drop();
        return;
    }
}

void Link::drop() {
    fd_.reset();
    in_.Reset();
    dirty_ = false;
}

std::string Link::nextSeq() {
    // Counts 1 to 999999999 and wraps, so after 999999999 comes 1.
    seq_ = seq_ % 999999999u + 1; // never 0: "0" answers requests that could not be read
    return std::to_string(seq_);
}

} // namespace standin
