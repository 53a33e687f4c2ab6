/*
 * Reads and writes scenario files: each text line becomes a QueuedFill that carries the wire
 * fields the concentrator sends after a fill's id, plus a scenario line for the log. A checked
 * line is split on '|' into exactly nine fields, unescaped, parsed into a WireFill, validated, and
 * then converted by ForQueue. A line beginning with '!' skips all parsing: its fields are only
 * unescaped. ScenarioLine and FormatFixed4 are the inverses of ParseScenarioLine and ParseFixed4,
 * so a served fill can be logged as a line that loads back to the same fill.
 */
#include "sim/Scenario.h"

#include <fstream>
#include <limits>

namespace standin {

namespace {

// Strips spaces and tabs from both ends and a carriage return from the end; other whitespace is
// kept.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The fields of a line, still escaped; error set when there are not as many as wanted.
std::optional<std::vector<std::string_view>> splitFields(std::string_view line, std::size_t least,
                                                         std::size_t most, std::string &error) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto bar = line.find('|', start);
        // With no bar left, substr with npos takes the rest of the line. So "a||b" gives "a", ""
        // and "b", and an empty line gives one empty field.
        parts.push_back(line.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    // Both bounds are inclusive; when least equals most the message names a single count, as in
    // "expected 9 fields separated by |, found 8".
    if (parts.size() < least || parts.size() > most) {
        error = "expected " + std::to_string(least) +
                (least == most ? "" : " to " + std::to_string(most)) +
                " fields separated by |, found " + std::to_string(parts.size());
        return std::nullopt;
    }
    return parts;
}

} // namespace

// Builds the value as all digits with the fraction padded to four places. For example "12.5" gives
// "12" + "5" + "000" = "125000", and "-0.004" gives 40 negated. A sign alone, "3." and ".5" are
// refused, as is a second sign, which reaches the digit loop.
std::optional<std::int64_t> ParseFixed4(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (whole.empty() || fraction.size() > 4 || (dot != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    std::string digits(whole);
    digits += fraction;
    // Pads the fraction to exactly four digits, so the digit string is always the value scaled by
    // 10000.
    digits.append(4 - fraction.size(), '0');
    // The most negative value has no positive counterpart: count the magnitude unsigned.
    const std::uint64_t limit =
        std::uint64_t(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = std::uint64_t(c - '0');
        // Refuses the digit before value * 10 + digit can pass the limit. A negative magnitude may
        // reach 2^63 while a positive one stops at 2^63 - 1.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // The negation happens in unsigned arithmetic, so a magnitude of 2^63 comes back as the most
    // negative int64 rather than overflowing a signed negate.
    return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
}

std::optional<WireFill> ParseScenarioLine(std::string_view line, std::string &error) {
    const auto parts = splitFields(line, 9, 9, error);
    if (!parts)
        return std::nullopt;
    WireFill fill;
    struct Text {
        const char *name;
        std::string_view source;
        std::string &target;
    };
    // Text fields are unescaped but not trimmed, so blanks around a nozzle, date, time or raw text
    // stay part of it; only the numeric fields below are trimmed.
    for (const Text &t :
         {Text{"nozzle", (*parts)[0], fill.nozzle}, Text{"date", (*parts)[4], fill.date},
          Text{"time", (*parts)[5], fill.time}, Text{"raw text", (*parts)[6], fill.raw}}) {
        auto value = Unescape(t.source);
        if (!value) {
            error = std::string("bad escape in ") + t.name;
            return std::nullopt;
        }
        t.target = std::move(*value);
    }
    // All five numbers are parsed before any is reported, and the checks then run in a fixed
    // order: fixed-point fields, then doubles, then pulses.
    const auto amount = ParseFixed4(trim((*parts)[1]));
    const auto volume = ParseDouble(trim((*parts)[2]));
    const auto unitPrice = ParseFixed4(trim((*parts)[3]));
    const auto pulses = ParseInt64(trim((*parts)[7]));
    const auto totaliser = ParseDouble(trim((*parts)[8]));
    if (!amount || !unitPrice) {
        error = "amount and unit price must be decimals with at most 4 decimals";
        return std::nullopt;
    }
    if (!volume || !totaliser) {
        error = "volume and totaliser must be numbers";
        return std::nullopt;
    }
    // Pulses are read as 64 bits so that a value outside the int32 range is refused here instead
    // of being narrowed.
    if (!pulses || *pulses < std::numeric_limits<std::int32_t>::min() ||
        *pulses > std::numeric_limits<std::int32_t>::max()) {
        error = "pulses must be a 32-bit whole number";
        return std::nullopt;
    }
    fill.amount = *amount;
    fill.volume = *volume;
    fill.unitPrice = *unitPrice;
    fill.pulses = static_cast<std::int32_t>(*pulses);
    fill.totaliser = *totaliser;
    fill.id = 1; // checked for the texts only; the concentrator numbers it
    error = RecordProblem(fill);
    // The id is set back to 0 whether or not the check passed, matching the header's promise that
    // the returned fill leaves it 0.
    fill.id = 0;
    if (!error.empty())
        return std::nullopt;
    return fill;
}

// Splits the magnitude into whole units and a four-digit fraction with trailing zeros removed. For
// example 125000 gives "12.5", -40 gives "-0" and "0040", which becomes "-0.004", and 0 gives "0"
// with no point.
std::string FormatFixed4(std::int64_t value) {
    // (unsigned, so that the most negative value has a magnitude too)
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string text = (value < 0 ? "-" : "") + std::to_string(magnitude / 10000);
    if (std::uint64_t fraction = magnitude % 10000; fraction != 0) {
        std::string digits = std::to_string(fraction);
        digits.insert(0, 4 - digits.size(), '0');
        // The fraction is nonzero here, so find_last_not_of always finds a digit and at least one
        // stays.
        digits.erase(digits.find_last_not_of('0') + 1);
        text += '.' + digits;
    }
    return text;
}

// Writes the nine fields in the order ParseScenarioLine reads them, using the formatters that
// those parsers invert.
std::string ScenarioLine(const WireFill &fill) {
    std::string line =
        EncodeBody({fill.nozzle, FormatFixed4(fill.amount), FormatDouble(fill.volume),
                    FormatFixed4(fill.unitPrice), fill.date, fill.time, fill.raw,
                    std::to_string(fill.pulses), FormatDouble(fill.totaliser)});
    // A line must not begin as a comment, an unchecked line or with blanks that are trimmed.
    if (!line.empty() && std::string_view(" \t#!").find(line.front()) != std::string_view::npos) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto c = static_cast<unsigned char>(line.front());
        // Replaces the first byte by its %HH form, so '#' becomes "%23". LoadScenario's trimming
        // and its '#' and '!' tests then see '%', and unescaping restores the byte.
        line.replace(0, 1, {'%', kHex[c >> 4], kHex[c & 0xF]});
    }
    return line;
}

// The scenario line is built from the whole fill, while the wire fields drop the first entry.
QueuedFill ForQueue(const WireFill &fill) {
    Fields wire = FillFields(fill);
    wire.erase(wire.begin()); // the concentrator gives the id when it serves the fill
    return {std::move(wire), ScenarioLine(fill)};
}

std::optional<QueuedFill> ParseUncheckedLine(std::string_view line, std::string &error) {
    // (the answer also carries the command, sequence number and id)
    const auto parts = splitFields(line, 1, kMaxFields - 3, error);
    if (!parts)
        return std::nullopt;
    QueuedFill fill;
    for (const std::string_view part : *parts) {
        auto text = Unescape(part);
        if (!text) {
            error = "bad escape in field " + std::to_string(fill.wire.size() + 1);
            return std::nullopt;
        }
        fill.wire.push_back(std::move(*text));
    }
    // The logged line is re-encoded from the unescaped fields and marked with '!', so it loads
    // back as an unchecked line.
    fill.line = '!' + EncodeBody(fill.wire);
    return fill;
}

// Fills are appended as each line is parsed. On a bad line the function stops and returns false,
// but the fills from earlier lines stay in out.
bool LoadScenario(const std::string &path, std::vector<QueuedFill> &out, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::string line;
    // The line number counts every line, including blank and comment lines, so it matches the file
    // as an editor shows it.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string_view content = trim(line);
        if (content.empty() || content.front() == '#')
            continue;
        std::string reason;
        std::optional<QueuedFill> fill;
        // An unchecked line is parsed without its '!'. A checked line is given the untrimmed line,
        // so its leading blanks remain in the nozzle field.
        if (content.front() == '!') {
            fill = ParseUncheckedLine(content.substr(1), reason);
        } else if (const auto checked = ParseScenarioLine(line, reason)) {
            fill = ForQueue(*checked);
        }
        // Either parser has already set reason when it returns nothing, so the message always
        // names the file, the line and a cause.
        if (!fill) {
            error = path + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
        out.push_back(std::move(*fill));
    }
    return true;
}

} // namespace standin
