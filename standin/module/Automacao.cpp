// libautomacao.so: the module's operations over one link to the concentrator.
#define AUTOMACAO_BUILDING_MODULE
#include "automation/AutomacaoAbi.h"

#include "Fill.h"
#include "module/Link.h"
#include "module/RefusalLog.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

using standin::Link;

constexpr char kDefaultPort[] = "7200";

#ifdef AUTOMACAO_FORGETFUL
// A test artefact: a module that keeps nothing. Each fill is let go before LeAbastecimento
// returns, so a host that dies right after the call has lost it unless it kept it itself.
constexpr bool kForgetful = true;
#else
constexpr bool kForgetful = false;
#endif
constexpr std::uint8_t kErroString = 0, kErroTimeout = 4, kErroResposta = 5;

struct State {
    std::mutex mutex;
    Link link;
    // The last fill handed over whole (or refused); the next request acknowledges it, and only
    // then does the concentrator let it go.
    std::uint64_t handedOver = 0;
    std::uint64_t refused = 0; // fills refused since the module was loaded
};

State &state() {
    static State s;
    return s;
}

int answerTimeoutMs() {
    const char *text = std::getenv("AUTOMACAO_TIMEOUT_MS");
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value >= 10 && value <= 60000 ? static_cast<int>(value) : 1000;
}

// Lets the fill handed over go at once; when that goes unanswered, the next request still
// acknowledges it.
void forget(State &s) {
    const auto answer = s.link.Request({"ACK", std::to_string(s.handedOver)});
    if (answer.outcome == Link::Outcome::Answer && answer.fields.size() == 3)
        s.handedOver = 0;
}

// Says goodbye with the acknowledgement of the last fill, so it is not served again.
void close(State &s) {
    s.link.Close({"BYE", std::to_string(s.handedOver)});
    s.handedOver = 0;
}

// Nothing may leave the module as an exception: the caller is C.
template <typename T, typename F> T guarded(T fallback, F &&body) noexcept {
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

} // namespace

extern "C" {

bool AUTOMACAO_CALL InicializaSerial(int32_t port) {
    return guarded(false, [&] {
        const char *device = std::getenv("AUTOMACAO_SERIAL_DEVICE");
        std::string path;
        if (device && *device)
            path = device;
        else if (port >= 1 && port <= 256)
            path = "/dev/ttyS" + std::to_string(port - 1);
        else
            return false;
        State &s = state();
        std::lock_guard lock(s.mutex);
        close(s);
        return s.link.OpenSerial(path, answerTimeoutMs());
    });
}

bool AUTOMACAO_CALL InicializaSocket(const char *address) {
    return guarded(false, [&] {
        if (!address)
            return false;
        const auto endpoint = standin::ParseEndpoint(address, kDefaultPort);
        if (!endpoint)
            return false;
        State &s = state();
        std::lock_guard lock(s.mutex);
        close(s);
        return s.link.OpenTcp(*endpoint, answerTimeoutMs());
    });
}

void AUTOMACAO_CALL FechaSerial(void) {
    guarded(0, [] {
        State &s = state();
        std::lock_guard lock(s.mutex);
        if (s.link.kind() == Link::Kind::Serial)
            close(s);
        return 0;
    });
}

void AUTOMACAO_CALL FechaSocket(void) {
    guarded(0, [] {
        State &s = state();
        std::lock_guard lock(s.mutex);
        if (s.link.kind() == Link::Kind::Tcp)
            close(s);
        return 0;
    });
}

void AUTOMACAO_CALL LeAbastecimento(unsigned char *record) {
    if (!record)
        return;
    standin::WriteNoFill(record);
    guarded(0, [&] {
        State &s = state();
        std::lock_guard lock(s.mutex);
        auto answer = s.link.Request({"FILL", std::to_string(s.handedOver)});
        if (answer.outcome != Link::Outcome::Answer)
            return 0;
        standin::WireFill fill;
        std::string problem;
        switch (standin::ParseFillAnswer(answer.fields, fill, problem)) {
        case standin::FillAnswer::Fill:
            standin::WriteRecord(fill, record);
            s.handedOver = fill.id;
            break;
        case standin::FillAnswer::Refused:
            // Acknowledged like a fill handed over: the concentrator would otherwise serve it
            // first for ever and hold up every fill behind it.
            s.handedOver = fill.id;
            standin::FileRefusedFill(++s.refused, fill.id, problem, answer.line);
            break;
        case standin::FillAnswer::None:
        case standin::FillAnswer::Malformed:
            break;
        }
        if (kForgetful && s.handedOver != 0)
            forget(s);
        return 0;
    });
}

uint8_t AUTOMACAO_CALL SetPrice(uint8_t nozzle, double price, int32_t mode) {
    // A price that cannot be written as a number never reaches a pump.
    if (!std::isfinite(price) || price < 0)
        return kErroString;
    return guarded(kErroResposta, [&]() -> uint8_t {
        State &s = state();
        std::lock_guard lock(s.mutex);
        const auto answer = s.link.Request(
            {"PRICE", std::to_string(nozzle), standin::FormatDouble(price), std::to_string(mode)});
        switch (answer.outcome) {
        case Link::Outcome::Answer:
            break;
        case Link::Outcome::Timeout:
        case Link::Outcome::Down:
            return kErroTimeout;
        case Link::Outcome::Malformed:
            return kErroResposta;
        }
        const auto code =
            answer.fields.size() == 3 ? standin::ParseUInt64(answer.fields[2]) : std::nullopt;
        return code && *code <= 255 ? static_cast<uint8_t>(*code) : kErroResposta;
    });
}

bool AUTOMACAO_CALL C_SetClock(const char *text) {
    return guarded(false, [&] {
        if (!text)
            return false;
        State &s = state();
        std::lock_guard lock(s.mutex);
        const auto answer = s.link.Request({"CLOCK", text});
        return answer.outcome == Link::Outcome::Answer && answer.fields.size() == 3 &&
               answer.fields[2] == "1";
    });
}

} // extern "C"
