#pragma once

// The stand-in's wire framing, shared by the module and the concentrator simulator.
// A message is one line: fields joined by '|', bytes that would break the framing written as
// %HH, then '*', two hex digits (XOR of the bytes before '*') and a line feed.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

using Fields = std::vector<std::string>;

// Longer lines are discarded whole: no message of the protocol comes near it.
inline constexpr std::size_t kMaxLine = 1024;
inline constexpr std::size_t kMaxFields = 16;

std::string EncodeFrame(const Fields &fields);
// The same in two steps, so a part that is sent often can be escaped once: the fields escaped
// and joined, then the checksum and line feed added.
std::string EncodeBody(const Fields &fields);
std::string Seal(std::string body);

// %HH turned back into the byte; empty on a broken escape.
std::optional<std::string> Unescape(std::string_view text);

// One received line, line feed (and a carriage return before it) removed. Empty when the line
// is not a well-formed message: bad checksum, stray control byte, bad escape, too many fields.
std::optional<Fields> DecodeFrame(std::string_view line);

// Cuts a byte stream into lines (a carriage return before the line feed is dropped). A line
// longer than kMaxLine is reported as overlong and its bytes are dropped up to the next line
// feed, so memory stays bounded whatever the peer sends.
class LineSplitter {
public:
    struct Line {
        std::string text;
        bool overlong = false;
    };
    void Feed(const char *data, std::size_t size);
    std::optional<Line> Next();
    // Forgets complete and partial lines alike.
    void Reset();

private:
    static constexpr std::size_t kMaxReady = 256;
    void push(Line line);

    std::deque<Line> ready_;
    std::string current_;
    bool discarding_ = false;
};

// Numbers as the protocol writes them: decimal integers, doubles in their shortest form that
// reads back to the same value ("nan", "inf" and "-inf" included).
std::string FormatDouble(double value);
std::optional<double> ParseDouble(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);
std::optional<std::uint64_t> ParseUInt64(std::string_view text);

} // namespace standin
