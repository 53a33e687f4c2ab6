/*
 * Turns --fault values into Fault entries and finds the entry for a given counted request.
 */
#include "sim/Faults.h"

#include "Wire.h"

namespace standin {

std::optional<Fault> ParseFault(std::string_view text, std::string &error) {
    static constexpr std::pair<std::string_view, FaultKind> kinds[] = {
        {"close", FaultKind::Close},
        {"slow", FaultKind::Slow},
        {"malformed", FaultKind::Malformed},
        {"truncated", FaultKind::Truncated},
        {"truncated-close", FaultKind::TruncatedClose},
        {"garbage", FaultKind::Garbage},
        {"overlong", FaultKind::Overlong},
    };
    const auto at = text.find('@');
    // error is set before any check, so every early return carries it; it is cleared only on
    // success.
    error = "fault must read KIND@N or slow@N:MS";
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = text.substr(0, at);
    std::string_view rest = text.substr(at + 1);
    std::optional<FaultKind> kind;
    for (const auto &[text, value] : kinds)
        if (text == name)
            kind = value;
    if (!kind)
        return std::nullopt;
    Fault fault{*kind, 0, 0};
    const auto colon = rest.find(':');
    // For slow, the first colon splits the request number from the pause; for example, slow@4:250
    // gives request 4 and a 250 ms pause.
    if (*kind == FaultKind::Slow) {
        if (colon == std::string_view::npos)
            return std::nullopt;
        const auto ms = ParseUInt64(rest.substr(colon + 1));
        if (!ms || *ms > 600000)
            return std::nullopt;
        fault.pauseMs = static_cast<int>(*ms);
        rest = rest.substr(0, colon);
    }
    const auto request = ParseUInt64(rest);
    // Request 0 is refused because counted requests start at 1.
    if (!request || *request == 0)
        return std::nullopt;
    fault.request = *request;
    error.clear();
    return fault;
}

const Fault *FaultFor(const std::vector<Fault> &faults, std::uint64_t request) {
    // The first entry listed for a request wins, so a later fault for the same N never applies.
    for (const Fault &f : faults)
        if (f.request == request)
            return &f;
    return nullptr;
}

} // namespace standin
