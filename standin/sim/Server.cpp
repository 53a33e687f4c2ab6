#include "sim/Server.h"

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

volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int) {
    stopRequested = 1;
}

constexpr std::size_t kMaxQueued = 10000; // generated fills nobody collects stop here
constexpr auto kWriteTimeout = std::chrono::seconds(2);

struct Peer {
    Fd fd;
    bool socket;
    LineSplitter in;
};

Fd listenOn(const Endpoint &endpoint, std::string &port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const char *portText = endpoint.port.empty() ? "0" : endpoint.port.c_str();
    if (::getaddrinfo(endpoint.host.c_str(), portText, &hints, &found) != 0)
        return {};
    Fd fd;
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
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr *>(&bound), &size);
    char service[16] = {};
    ::getnameinfo(reinterpret_cast<sockaddr *>(&bound), size, nullptr, 0, service, sizeof service,
                  NI_NUMERICSERV);
    port = service;
    return fd;
}

void writeReadyFile(const std::string &path, const std::string &text) {
    if (path.empty())
        return;
    // Whole or absent: a reader never sees half a port number.
    const std::string partial = path + ".partial";
    if (std::FILE *f = std::fopen(partial.c_str(), "w")) {
        std::fprintf(f, "%s\n", text.c_str());
        std::fclose(f);
        std::rename(partial.c_str(), path.c_str());
    }
}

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
    bool answer(Peer &peer, const std::string &line);
    void generate();
    int pollTimeout() const;

    Concentrator &concentrator_;
    Generator *generator_;
    const ServerOptions &options_;
    std::mt19937 random_;
    Fd listener_;
    std::vector<std::unique_ptr<Peer>> peers_;
    std::vector<pollfd> fds_;
    std::uint64_t counted_ = 0;
};

bool Loop::openSerial() {
    Fd fd = OpenSerial(options_.serialDevice);
    if (!fd)
        return false;
    peers_.push_back(std::make_unique<Peer>(Peer{std::move(fd), false, {}}));
    return true;
}

void Loop::accept() {
    while (true) {
        Fd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd)
            return;
        const int one = 1;
        ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        peers_.push_back(std::make_unique<Peer>(Peer{std::move(fd), true, {}}));
    }
}

bool Loop::receive(Peer &peer) {
    char buffer[4096];
    const ssize_t n = ::read(peer.fd.get(), buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    if (n <= 0)
        return false;
    peer.in.Feed(buffer, static_cast<std::size_t>(n));
    while (auto line = peer.in.Next()) {
        if (line->overlong) {
            if (!WriteAll(peer.fd.get(), peer.socket, EncodeFrame({"ERR", "0", "line too long"}),
                          Clock::now() + kWriteTimeout))
                return false;
            continue;
        }
        if (!answer(peer, line->text))
            return false;
    }
    return true;
}

bool Loop::answer(Peer &peer, const std::string &line) {
    const auto deadline = Clock::now() + kWriteTimeout;
    const auto request = DecodeFrame(line);
    if (!request)
        return WriteAll(peer.fd.get(), peer.socket, EncodeFrame({"ERR", "0", "malformed request"}),
                        deadline);
    const Fault *fault = nullptr;
    if (Concentrator::Counted(*request))
        fault = FaultFor(options_.faults, ++counted_);
    if (options_.verbose)
        std::fprintf(stderr, "<- %s\n", line.c_str());

    if (fault && fault->kind == FaultKind::Close) {
        if (peer.socket)
            return false;
        ::tcflush(peer.fd.get(), TCIFLUSH); // a serial line cannot close: it drops the request
        peer.in.Reset();
        return true;
    }
    std::string reply = concentrator_.Handle(*request).frame;
    if (reply.empty())
        return true;
    if (options_.verbose)
        std::fprintf(stderr, "-> %s", reply.c_str());
    if (!fault)
        return WriteAll(peer.fd.get(), peer.socket, reply, deadline);

    switch (fault->kind) {
    case FaultKind::Slow:
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->pauseMs));
        break;
    case FaultKind::Malformed:
        reply[reply.size() - 2] = reply[reply.size() - 2] == '0' ? '1' : '0'; // checksum digit
        break;
    case FaultKind::Truncated:
        reply.resize(reply.size() / 2);
        break;
    case FaultKind::TruncatedClose:
        reply.resize(reply.size() / 2);
        WriteAll(peer.fd.get(), peer.socket, reply, Clock::now() + kWriteTimeout);
        return !peer.socket;
    case FaultKind::Garbage:
        reply.clear();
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
    return WriteAll(peer.fd.get(), peer.socket, reply, Clock::now() + kWriteTimeout);
}

void Loop::generate() {
    if (!generator_)
        return;
    while (generator_->due() <= Clock::now()) {
        const WireFill fill = generator_->Next(std::time(nullptr));
        if (concentrator_.Pending() < kMaxQueued)
            concentrator_.Add(ForQueue(fill));
    }
}

int Loop::pollTimeout() const {
    if (!generator_)
        return 1000;
    return std::min(1000, MillisecondsLeft(generator_->due()));
}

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

    while (!stopRequested) {
        std::vector<pollfd> &fds = fds_;
        fds.clear();
        if (listener_)
            fds.push_back({listener_.get(), POLLIN, 0});
        for (const auto &peer : peers_)
            fds.push_back({peer->fd.get(), POLLIN, 0});
        const int n = ::poll(fds.data(), fds.size(), pollTimeout());
        generate();
        if (n <= 0)
            continue;
        std::size_t i = 0;
        if (listener_ && fds[i++].revents)
            accept();
        for (std::size_t p = 0; i < fds.size(); ++i) {
            Peer &peer = *peers_[p];
            if (fds[i].revents && !receive(peer)) {
                if (!peer.socket) {
                    // The serial line went away (the other end of a pseudo-terminal closed):
                    // wait a little and open it again.
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    peer.fd = OpenSerial(options_.serialDevice);
                    peer.in.Reset();
                    if (!peer.fd) {
                        std::fprintf(stderr, "concentrator-sim: serial line %s lost\n",
                                     options_.serialDevice.c_str());
                        return 1;
                    }
                } else {
                    peers_.erase(peers_.begin() + std::ptrdiff_t(p));
                    continue;
                }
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
    Loop loop(concentrator, generator, options);
    return loop.Run();
}

} // namespace standin
