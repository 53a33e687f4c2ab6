/*
 * Low-level transport helpers that each wait only until a caller's steady-clock deadline, which
 * MillisecondsLeft turns into poll time-outs. WriteAll pushes bytes out and polls for writability
 * when the descriptor would block. ParseEndpoint splits an address text into host and numeric
 * port; ConnectTcp resolves that and tries each address, and OpenSerial opens a device that
 * ConfigureSerial sets up.
 */
#include "Io.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>

namespace standin {

int MillisecondsLeft(Clock::time_point deadline) {
    // Rounded up, so a deadline 0.3 ms away yields 1 and poll still waits; only a deadline reached
    // or passed yields 0, which callers treat as expired.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

bool WriteAll(int fd, bool socket, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        const ssize_t n = socket ? ::send(fd, data.data(), data.size(), MSG_NOSIGNAL)
                                 : ::write(fd, data.data(), data.size());
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Only a full send buffer is waited out; a write of 0 bytes or any other error ends the
        // attempt.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            const int left = MillisecondsLeft(deadline);
            if (left == 0 || ::poll(&p, 1, left) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

std::optional<Endpoint> ParseEndpoint(std::string_view text, std::string_view defaultPort) {
    Endpoint e;
    std::string_view port = defaultPort;
    // Bracketed form: the host lies between the brackets, and anything after ']' must be ':port',
    // so "[::1]:7300" gives host "::1" and port "7300".
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        e.host = std::string(text.substr(1, close - 1));
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return std::nullopt;
            port = rest.substr(1);
        }
    } else if (const auto colon = text.find(':');
               colon != std::string_view::npos &&
               text.find(':', colon + 1) == std::string_view::npos) {
        // Exactly one colon: "pump:7300" splits into host and port, while "fe80::1" falls to the
        // bare-host case with the default port.
        e.host = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
    } else {
        e.host = std::string(text); // a bare IPv6 address has several colons
    }
    // Five digits at most keeps the accumulated value from overflowing before the range check;
    // "0", "65536" and "host:" are all rejected.
    if (e.host.empty() || port.empty() || port.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    if (value == 0 || value > 65535)
        return std::nullopt;
    e.port = std::string(port);
    return e;
}

Fd ConnectTcp(const Endpoint &endpoint, Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is taken as digits and never looked up as a service name.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (::getaddrinfo(endpoint.host.c_str(), endpoint.port.c_str(), &hints, &found) != 0)
        return {};
    struct Free {
        addrinfo *list;
        ~Free() { ::freeaddrinfo(list); }
    } release{found};

    // Addresses are tried in resolver order against one shared deadline, so a slow first address
    // can leave no time for the next.
    for (addrinfo *ai = found; ai; ai = ai->ai_next) {
        Fd fd(::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                       ai->ai_protocol));
        if (!fd)
            continue;
        if (::connect(fd.get(), ai->ai_addr, ai->ai_addrlen) != 0) {
            // The socket is non-blocking, so connect normally reports EINPROGRESS; writability
            // then means the attempt finished, and SO_ERROR tells whether it succeeded.
            if (errno != EINPROGRESS)
                continue;
            pollfd p{fd.get(), POLLOUT, 0};
            const int left = MillisecondsLeft(deadline);
            if (left == 0 || ::poll(&p, 1, left) <= 0)
                continue;
            int error = 0;
            socklen_t size = sizeof error;
            if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
                continue;
        }
        const int one = 1;
        ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return fd;
    }
    return {};
}

bool ConfigureSerial(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    // CLOCAL ignores modem status lines and CREAD enables the receiver; clearing CSTOPB, PARENB
    // and CRTSCTS gives one stop bit, no parity and no hardware flow control, with cfmakeraw
    // already setting 8 data bits.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    // VMIN 0 would make an empty non-blocking read return 0, which reads as a hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B19200);
    ::cfsetospeed(&t, B19200);
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return false;
    // Bytes written while nobody had the line open are not meant for this session.
    ::tcflush(fd, TCIOFLUSH);
    return true;
}

Fd OpenSerial(const std::string &device) {
    // O_NOCTTY keeps the device from becoming the process's controlling terminal.
    Fd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd || !ConfigureSerial(fd.get()))
        return {};
    return fd;
}

} // namespace standin
