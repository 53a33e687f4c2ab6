/*
 * Runs the simulator: one thread polls either a TCP listener with its accepted connections or a
 * single serial line. Each pass rebuilds the pollfd list, waits until the next generated fill or
 * queued answer is due (at most a second), generates fills, accepts connections, reads and answers
 * requests, and flushes the answers that are due. Requests the concentrator counts are numbered
 * from 1, and that number selects the configured fault, which either drops the request or damages
 * its answer. SIGINT and SIGTERM only set a flag, which the loop checks between passes.
 */
#include "sim/Server.h"

#include "sim/Peer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <termios.h>
#include <thread>

namespace standin {

namespace {

// Written only by the signal handler and read by the loop, so it is a volatile sig_atomic_t.
volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int) {
    stopRequested = 1;
}

// Checked against the concentrator's pending count before each generated fill is added; fills
// beyond it are dropped.
constexpr std::size_t kMaxQueued = 10000; // generated fills nobody collects stop here

// Returns the first resolved address that both binds and listens, or an empty Fd. The port
// actually bound is written to port, which matters when the kernel chooses it.
Fd listenOn(const Endpoint &endpoint, std::string &port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    // An empty port becomes "0", so the kernel picks a free port that is then read back with
    // getsockname.
    const char *portText = endpoint.port.empty() ? "0" : endpoint.port.c_str();
    if (::getaddrinfo(endpoint.host.c_str(), portText, &hints, &found) != 0)
        return {};
    Fd fd;
    // Stops at the first socket that binds and listens, so only one address family is served even
    // when the host resolves to several.
    for (addrinfo *ai = found; ai && !fd; ai = ai->ai_next) {
        Fd s(::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        const int one = 1;
        ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (s && ::bind(s.get(), ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(s.get(), 16) == 0)
            fd = std::move(s);
    }
    ::freeaddrinfo(found);
    if (!fd)
        return {};
    // The port is looked up numerically, so port holds digits such as "40123" and not a service
    // name.
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr *>(&bound), &size);
    char service[16] = {};
    ::getnameinfo(reinterpret_cast<sockaddr *>(&bound), size, nullptr, 0, service, sizeof service,
                  NI_NUMERICSERV);
    port = service;
    return fd;
}

// Does nothing when no ready file is configured, and silently skips the file when it cannot be
// created.
void writeReadyFile(const std::string &path, const std::string &text) {
    if (path.empty())
        return;
    // Whole or absent: a reader never sees half a port number.
    const std::string partial = path + ".partial";
    // The text is written to a side file and then renamed over the target. On POSIX a rename
    // within one directory replaces the name in one step.
    if (std::FILE *f = std::fopen(partial.c_str(), "w")) {
        std::fprintf(f, "%s\n", text.c_str());
        std::fclose(f);
        std::rename(partial.c_str(), path.c_str());
    }
}

// Holds the loop state. fds_ is rebuilt every pass and runs parallel to peers_, offset by one when
// a listener is present; counted_ numbers the counted requests for fault lookup.
class Loop {
public:
    Loop(Concentrator &c, Generator *g, const ServerOptions &o)
        : concentrator_(c)
        , generator_(g)
        , options_(o)
        , random_(std::random_device{}()) {}
    int Run();

private:
    bool openSerial();
    void accept();
    // false when the peer is to be closed
    bool receive(Peer &peer);
    void answer(Peer &peer, const std::string &line);
    void damage(const Fault &fault, const Peer &peer, Peer::Outgoing &answer);
    // false when the simulator cannot go on (its serial line is gone for good)
    bool closed(std::size_t index);
    void generate();
    int pollTimeout() const;

    Concentrator &concentrator_;
    Generator *generator_;
    const ServerOptions &options_;
    std::mt19937 random_;
    Fd listener_;
    std::vector<std::unique_ptr<Peer>> peers_;
    std::vector<pollfd> fds_;
    // Incremented before use, so the first counted request is number 1.
    std::uint64_t counted_ = 0;
};

bool Loop::openSerial() {
    Fd fd = OpenSerial(options_.serialDevice);
    if (!fd)
        return false;
    peers_.push_back(std::make_unique<Peer>(std::move(fd), false));
    return true;
}

// Accepts until accept4 fails on the non-blocking listener, so every pending connection is taken
// in one pass.
void Loop::accept() {
    while (true) {
        // TCP_NODELAY below lets each short answer line leave at once instead of waiting to be
        // coalesced.
        Fd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd)
            return;
        const int one = 1;
        ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        peers_.push_back(std::make_unique<Peer>(std::move(fd), true));
    }
}

// A read of 0 bytes (end of stream) or any error other than EAGAIN or EINTR tells the caller to
// close. Each complete line is then answered in order.
bool Loop::receive(Peer &peer) {
    char buffer[4096];
    const ssize_t n = ::read(peer.fd(), buffer, sizeof buffer);
    // EAGAIN and EINTR mean there is nothing to read right now, and the peer stays open.
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    if (n <= 0)
        return false;
    peer.in().Feed(buffer, static_cast<std::size_t>(n));
    // Once a close has been queued, the lines still buffered are left unanswered.
    while (auto line = peer.in().Next()) {
        if (peer.closing())
            break;
        if (line->overlong)
            peer.Queue({Clock::now(), EncodeFrame({"ERR", "0", "line too long"})});
        else
            answer(peer, line->text);
    }
    return true;
}

void Loop::answer(Peer &peer, const std::string &line) {
    const auto now = Clock::now();
    const auto request = DecodeFrame(line);
    if (!request) {
        peer.Queue({now, EncodeFrame({"ERR", "0", "malformed request"})});
        return;
    }
    // Only counted requests advance the fault counter and get the configured delay; every other
    // answer is due at once.
    const bool counted = Concentrator::Counted(*request);
    // The fault list is looked up by the running count across all peers, not per connection.
    const Fault *fault = counted ? FaultFor(options_.faults, ++counted_) : nullptr;
    if (options_.verbose)
        std::fprintf(stderr, "<- %s\n", line.c_str());
    const auto due = counted ? now + std::chrono::milliseconds(options_.delayMs) : now;

    // A socket gets a close queued for the due time. The concentrator never sees the request, so
    // its state does not change.
    if (fault && fault->kind == FaultKind::Close) {
        // The serial branch discards unread input and the partial line, because the line itself
        // cannot be closed.
        if (peer.socket()) {
            peer.Queue({due, {}, 0, true});
        } else {
            ::tcflush(peer.fd(), TCIFLUSH); // a serial line cannot close: it drops the request
            peer.in().Reset();
        }
        return;
    }
    Concentrator::Answer reply = concentrator_.Handle(*request);
    // An empty frame means the concentrator chose not to answer, so nothing is queued and no fault
    // is applied.
    if (reply.frame.empty())
        return;
    if (options_.verbose)
        std::fprintf(stderr, "-> %s", reply.frame.c_str());
    Peer::Outgoing out{due, std::move(reply.frame), reply.fill};
    if (fault)
        damage(*fault, peer, out);
    peer.Queue(std::move(out));
}

// Changes the queued answer in place. Every kind except Slow replaces the real answer, which is
// why its fill is cleared first.
void Loop::damage(const Fault &fault, const Peer &peer, Peer::Outgoing &answer) {
    std::string &reply = answer.bytes;
    // Slow still sends the genuine answer, so its fill stays attached.
    if (fault.kind != FaultKind::Slow)
        answer.fill = 0; // what goes out is not the answer: no fill is handed over by it
    switch (fault.kind) {
    case FaultKind::Slow:
        // (holds everything else too)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.pauseMs));
        // The sleep blocks the whole loop; the due time is raised to now so the answer is not sent
        // as already late.
        answer.due = std::max(answer.due, Clock::now());
        break;
    case FaultKind::Malformed:
        // Flips the byte two from the end: '0' becomes '1', and any other byte becomes '0'.
        reply[reply.size() - 2] = reply[reply.size() - 2] == '0' ? '1' : '0'; // checksum digit
        break;
    case FaultKind::Truncated:
        // Keeps the first half, so a 40-byte answer sends 20 bytes.
        reply.resize(reply.size() / 2);
        break;
    case FaultKind::TruncatedClose:
        reply.resize(reply.size() / 2);
        // The close is requested only for sockets; on a serial line the half answer is sent and
        // the line stays open.
        answer.closeAfter = peer.socket();
        break;
    case FaultKind::Garbage:
        reply.clear();
        // Sends 64 bytes from the loop's random generator, which may include a newline, followed
        // by a final newline.
        for (int i = 0; i < 64; ++i)
            reply += static_cast<char>(random_() % 256);
        reply += '\n';
        break;
    case FaultKind::Overlong:
        reply = std::string(3 * kMaxLine, 'A') + '\n';
        break;
    case FaultKind::Close:
        break;
    }
}

// A socket peer is erased, which shifts later peers down one index. A serial peer stays in place
// with a reopened descriptor, and false is returned only when that reopening fails.
bool Loop::closed(std::size_t index) {
    Peer &peer = *peers_[index];
    if (peer.socket()) {
        peers_.erase(peers_.begin() + std::ptrdiff_t(index));
        return true;
    }
    // The serial line went away (the other end of a pseudo-terminal closed): wait a little and
    // open it again.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The serial line is retried once per loss after 100 ms; if it still fails, the loop ends with
    // exit code 1.
    peer.Reopen(OpenSerial(options_.serialDevice));
    if (peer.fd() >= 0)
        return true;
    std::fprintf(stderr, "concentrator-sim: serial line %s lost\n", options_.serialDevice.c_str());
    return false;
}

void Loop::generate() {
    if (!generator_)
        return;
    // Every fill already due is drawn in one pass. A fill is dropped when the queue is full, but
    // Next is still called for it.
    while (generator_->due() <= Clock::now()) {
        const auto fill = generator_->Next(std::time(nullptr));
        // A fill Next does not produce, or one over kMaxQueued, is not added.
        if (fill && concentrator_.Pending() < kMaxQueued)
            concentrator_.Add(ForQueue(*fill));
    }
}

int Loop::pollTimeout() const {
    // The one-second cap makes the loop wake to check stopRequested even when nothing is due.
    Clock::time_point wake = Clock::now() + std::chrono::seconds(1);
    if (generator_)
        wake = std::min(wake, generator_->due());
    for (const auto &peer : peers_)
        if (const auto due = peer->NextDue())
            wake = std::min(wake, *due);
    return MillisecondsLeft(wake);
}

// Returns 1 when the listener or the serial line cannot be opened, or when the serial line is lost
// for good, and 0 after a stop signal. The ready file is written only after the startup line is
// printed and flushed.
int Loop::Run() {
    std::string ready;
    if (options_.listen) {
        std::string port;
        listener_ = listenOn(*options_.listen, port);
        if (!listener_) {
            std::fprintf(stderr, "concentrator-sim: cannot listen on %s:%s: %s\n",
                         options_.listen->host.c_str(), options_.listen->port.c_str(),
                         std::strerror(errno));
            return 1;
        }
        std::printf("listening on %s\n", port.c_str());
        ready = port;
    } else {
        if (!openSerial()) {
            std::fprintf(stderr, "concentrator-sim: cannot open serial line %s: %s\n",
                         options_.serialDevice.c_str(), std::strerror(errno));
            return 1;
        }
        std::printf("serial on %s\n", options_.serialDevice.c_str());
        ready = options_.serialDevice;
    }
    std::fflush(stdout);
    writeReadyFile(options_.readyFile, ready);

    // Passed to every Flush, so the concentrator is told of each fill whose answer went out.
    const auto handedOver = [this](std::uint64_t id) { concentrator_.HandedOver(id); };
    while (!stopRequested) {
        // The member vector is reused so its storage is not reallocated every pass.
        std::vector<pollfd> &fds = fds_;
        fds.clear();
        if (listener_)
            fds.push_back({listener_.get(), POLLIN, 0});
        for (const auto &peer : peers_)
            fds.push_back({peer->fd(), POLLIN, 0});
        // An interrupted poll returns -1; no peer is read then, but due answers are still flushed.
        const int n = ::poll(fds.data(), fds.size(), pollTimeout());
        generate();
        const std::size_t firstPeer = listener_ ? 1 : 0;
        // Peers accepted here have no pollfd this pass; their f is at or past fds.size(), so they
        // are only flushed.
        if (n > 0 && listener_ && fds[0].revents)
            accept(); // (the new peers come after the polled ones)
        // p indexes peers_ and f indexes fds. f always advances, while p stays put when a socket
        // peer is erased, so the next peer is matched with its own pollfd.
        for (std::size_t p = 0, f = firstPeer; p < peers_.size(); ++f) {
            Peer &peer = *peers_[p];
            const bool readable = n > 0 && f < fds.size() && fds[f].revents;
            // A failed read or a failed flush both lead to closed; a peer that could not be read
            // is not flushed.
            if ((readable && !receive(peer)) || !peer.Flush(handedOver)) {
                // Whether the peer is a socket is read before closed runs, because a socket peer
                // no longer exists once closed returns.
                const bool erased = peer.socket();
                if (!closed(p))
                    return 1;
                if (erased)
                    continue;
            }
            ++p;
        }
    }
    return 0;
}

} // namespace

int RunServer(Concentrator &concentrator, Generator *generator, const ServerOptions &options) {
    struct sigaction action {};
    action.sa_handler = requestStop;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    // The handlers are installed and SIGPIPE is ignored before the loop starts. A write to a
    // closed socket then fails with an error instead of ending the process.
    Loop loop(concentrator, generator, options);
    return loop.Run();
}

} // namespace standin
