// The per-cycle cost of the module: LeAbastecimento round trips to concentrator-sim over TCP on
// loopback, with a fill and with "00", against a bare TCP request and answer of the same sizes
// between two processes in the same run. Prints microseconds per call and the ratio.
#define AUTOMACAO_BUILDING_MODULE
#include "automation/AutomacaoAbi.h"

#include "Fill.h"
#include "Wire.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCalls = 1000; // per round; rounds alternate module and floor
constexpr int kRounds = 15;

pid_t simulator = 0;

// Prints the reason, stops concentrator-sim if it was already spawned so it is not left running,
// and ends the run with status 1.
[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "automation_bench: %s\n", what);
    if (simulator > 0)
        ::kill(simulator, SIGTERM);
    std::exit(1);
}

// Loops because a stream read may return fewer bytes than asked; false on end of stream or error,
// so a closed peer ends the caller's loop.
bool readFull(int fd, char *into, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, into, size);
        if (n <= 0)
            return false;
        into += n;
        size -= std::size_t(n);
    }
    return true;
}

// A child process that answers every `request`-byte message with `answer` bytes.
struct Floor {
    pid_t child;
    int fd;
    std::size_t request;
    std::size_t answer;
};

// Binds to port 0 on loopback and reads the chosen port back with getsockname, so the parent can
// connect to it.
Floor startFloor(std::size_t request, std::size_t answer) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        fail("cannot listen for the floor");
    // The child inherits the listening socket and serves exactly one connection; the parent closes
    // its copy after forking.
    const pid_t child = ::fork();
    if (child == 0) {
        // Hold no copy of the parent's connections, or they would never see an end.
        for (int other = 3; other < 1024; ++other)
            if (other != listener)
                ::close(other);
        const int fd = ::accept(listener, nullptr, nullptr);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::string in(request, '\0'), out(answer, 'x');
        // Answers each full request with one fixed answer until the parent closes its end, then
        // exits without running the parent's exit handlers.
        while (readFull(fd, in.data(), request))
            if (::write(fd, out.data(), answer) != ssize_t(answer))
                break;
        ::_exit(0);
    }
    ::close(listener);
    // The connect can succeed before the child calls accept, because the listen backlog queues it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        fail("cannot reach the floor");
    // TCP_NODELAY on both ends keeps small writes from waiting on acknowledgements.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return {child, fd, request, answer};
}

// Closing the socket makes the child's readFull fail, so its loop ends and waitpid can return.
void stopFloor(const Floor &floor) {
    ::close(floor.fd);
    ::waitpid(floor.child, nullptr, 0);
}

// Average over the loop, e.g. 1000 calls taking 30,000 us give 30.0 us per call.
double floorMicroseconds(const Floor &floor, int calls) {
    std::string out(floor.request, 'r'), in(floor.answer, '\0');
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
        if (::write(floor.fd, out.data(), floor.request) != ssize_t(floor.request) ||
            !readFull(floor.fd, in.data(), floor.answer))
            fail("floor round trip");
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
}

struct Module {
    InicializaSocketFn open;
    FechaSocketFn close;
    LeAbastecimentoFn read;
};

// RTLD_NOW resolves every symbol at load time; the handle is never closed, so the library stays
// mapped for the whole run.
Module loadModule() {
    void *library = ::dlopen(TW_BINARY_DIR "/libautomacao.so", RTLD_NOW);
    if (!library)
        fail(::dlerror());
    return {reinterpret_cast<InicializaSocketFn>(::dlsym(library, "InicializaSocket")),
            reinterpret_cast<FechaSocketFn>(::dlsym(library, "FechaSocket")),
            reinterpret_cast<LeAbastecimentoFn>(::dlsym(library, "LeAbastecimento"))};
}

// Starts concentrator-sim with `fills` queued fills; returns its pid and port.
std::pair<pid_t, std::string> startSim(const std::string &scenario) {
    // The child's standard output goes into this pipe so its first line can be read here.
    int out[2];
    if (::pipe(out) != 0)
        fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = TW_BINARY_DIR "/concentrator-sim";
    std::string args[] = {program, "--port", "0", "--scenario", scenario};
    char *argv[] = {args[0].data(), args[1].data(), args[2].data(),
                    args[3].data(), args[4].data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
        fail("cannot start concentrator-sim");
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // Set before the handshake check so fail() can stop the child.
    simulator = pid;
    std::string line;
    char c;
    // Reads one byte at a time to consume only the first line, e.g. "listening on 40123".
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    if (line.rfind("listening on ", 0) != 0)
        fail("concentrator-sim did not start");
    // 13 is the length of "listening on ", so the example above yields "40123".
    return {pid, line.substr(13)};
}

// The record is zeroed before each call so a previous answer cannot be mistaken for this one; an
// empty answer is byte 41 equal to 2 followed by '0','0' in bytes 42 and 43.
double moduleMicroseconds(const Module &m, bool expectFill, int calls = kCalls) {
    unsigned char record[144];
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) {
        std::memset(record, 0, sizeof record);
        m.read(record);
        const bool none = record[41] == 2 && record[42] == '0' && record[43] == '0';
        // A call whose answer disagrees with the expected kind ends the run, so an empty queue
        // cannot be timed as a fill.
        if (none == expectFill)
            fail(expectFill ? "ran out of fills" : "unexpected fill");
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
}

} // namespace

int main() {
    const standin::WireFill sample{
        1'000'000'123, "01",         456700,  8.123,
        56220,         "12/03/2024", "14:05", "01 12/03/2024 14:05 0008.123L  5.622    45.67",
        812,           1234.5};
    // 200 warm-up calls plus 15 rounds of 1000 take 15,200 fills, leaving 10 queued; the 210
    // exceeds the reads that expect a fill.
    const int fillsNeeded = kRounds * kCalls + 210;
    // mkstemp replaces the XXXXXX in path itself and creates the file, so path names it
    // afterwards.
    char path[] = "/tmp/automation-bench-XXXXXX";
    const int scenarioFd = ::mkstemp(path);
    std::string scenario;
    for (int i = 0; i < fillsNeeded; ++i)
        scenario += "01|45.67|8.123|5.622|12/03/2024|14:05|" + sample.raw + "|812|1234.5\n";
    if (::write(scenarioFd, scenario.data(), scenario.size()) != ssize_t(scenario.size()))
        fail("cannot write the scenario");
    ::close(scenarioFd);

    // Sizes of the messages one call exchanges, taken from the protocol itself.
    const std::size_t request = standin::EncodeFrame({"FILL", "12345", "1000000123"}).size();
    // The answer is built from the same fields the module would receive, so the floor sends the
    // same number of bytes.
    standin::Fields answer{"FILL", "12345"};
    for (const auto &f : standin::FillFields(sample))
        answer.push_back(f);
    const std::size_t fillAnswer = standin::EncodeFrame(answer).size();
    const std::size_t noneAnswer = standin::EncodeFrame({"FILL", "12345", "0"}).size();

    const auto [sim, port] = startSim(path);
    const Module module = loadModule();
    if (!module.open(("127.0.0.1:" + port).c_str()))
        fail("the module did not link");

    // Best of many short alternating rounds: a busy machine slows both sides alike.
    const Floor withFill = startFloor(request, fillAnswer);
    const Floor withNone = startFloor(request, noneAnswer);
    // Starting at 1e9 lets the first round's time become the minimum.
    double fill = 1e9, none = 1e9, floorFill = 1e9, floorNone = 1e9;
    moduleMicroseconds(module, true, 200); // warm-up
    floorMicroseconds(withFill, 200);
    // Module and floor alternate inside each round, and only the fastest round of each is kept.
    for (int round = 0; round < kRounds; ++round) {
        fill = std::min(fill, moduleMicroseconds(module, true));
        floorFill = std::min(floorFill, floorMicroseconds(withFill, kCalls));
    }
    // Drain what is left, then time "00".
    unsigned char record[144];
    // Twenty reads consume the 10 leftover fills and then return empty answers, so the next timing
    // sees only "00".
    for (int i = 0; i < 20; ++i)
        module.read(record);
    floorMicroseconds(withNone, 200);
    for (int round = 0; round < kRounds; ++round) {
        none = std::min(none, moduleMicroseconds(module, false));
        floorNone = std::min(floorNone, floorMicroseconds(withNone, kCalls));
    }
    // The floors stop before the module link closes, and the simulator is killed and reaped before
    // its scenario file is removed.
    stopFloor(withFill);
    stopFloor(withNone);
    module.close();
    ::kill(sim, SIGTERM);
    ::waitpid(sim, nullptr, 0);
    ::unlink(path);

    std::printf("LeAbastecimento round trip over TCP loopback, best of %d rounds of %d calls\n",
                kRounds, kCalls);
    // Ratio is module time over floor time, e.g. 45.0 us against 30.0 us prints 1.50.
    std::printf("  with a fill (%zu B request, %zu B answer): %.1f us/call, bare TCP %.1f us, "
                "ratio %.2f (target <= 1.5)\n",
                request, fillAnswer, fill, floorFill, fill / floorFill);
    std::printf("  with \"00\"   (%zu B request, %zu B answer): %.1f us/call, bare TCP %.1f us, "
                "ratio %.2f (target <= 1.5)\n",
                request, noneAnswer, none, floorNone, none / floorNone);
    return 0;
}
