/*
 * Turns field lists into checksummed lines and back. EncodeBody escapes and joins the fields, and
 * Seal appends the XOR checksum and line feed. On the way in, LineSplitter cuts the byte stream
 * into lines, and DecodeFrame checks each line's checksum and bytes before splitting it on '|' and
 * unescaping each field. The number helpers accept only text that parses whole.
 */
#include "Wire.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace standin {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Control bytes, DEL and the three framing characters are escaped; bytes from 0x80 up pass through
// unchanged.
bool mustEscape(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == '%' || c == '|' || c == '*';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::string> unescapeField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    std::size_t run = 0;
    // Each search starts after the last escape, so a decoded "%25" is never read again as the
    // start of another escape.
    for (std::size_t i = field.find('%'); i != std::string_view::npos; i = field.find('%', run)) {
        // Two bytes must follow the '%': "a%7Cb" decodes to "a|b", while "a%7" or "%G1" make the
        // whole field invalid.
        if (i + 2 >= field.size())
            return std::nullopt;
        const int hi = hexValue(field[i + 1]);
        const int lo = hexValue(field[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.append(field, run, i - run);
        out += static_cast<char>(hi * 16 + lo);
        run = i + 3;
    }
    out.append(field, run, std::string_view::npos);
    return out;
}

template <typename T> std::optional<T> parseInteger(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12x", "", " 12" and values out of range for T all fail.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::string> Unescape(std::string_view text) {
    return unescapeField(text);
}

std::string EncodeBody(const Fields &fields) {
    std::string body;
    // One byte per field covers the separators; escapes, at three bytes each, can still grow the
    // string past this estimate.
    std::size_t size = fields.size();
    for (const std::string &f : fields)
        size += f.size();
    body.reserve(size + 8);
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f > 0)
            body += '|';
        const std::string &text = fields[f];
        std::size_t run = 0; // bytes that go out as they are, appended in one piece
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (!mustEscape(c))
                continue;
            body.append(text, run, i - run);
            body += '%';
            body += kHex[c >> 4];
            body += kHex[c & 0xF];
            run = i + 1;
        }
        body.append(text, run, std::string::npos);
    }
    return body;
}

std::string Seal(std::string body) {
    // Example: the body "A" (0x41) seals to "A*41" and a line feed.
    unsigned char sum = 0;
    for (const char ch : body)
        sum ^= static_cast<unsigned char>(ch);
    body += '*';
    body += kHex[sum >> 4];
    body += kHex[sum & 0xF];
    body += '\n';
    return body;
}

std::string EncodeFrame(const Fields &fields) {
    return Seal(EncodeBody(fields));
}

std::optional<Fields> DecodeFrame(std::string_view line) {
    // The checksum is the last three characters, since the line arrives without its line feed.
    if (line.size() < 3 || line[line.size() - 3] != '*')
        return std::nullopt;
    const std::string_view body = line.substr(0, line.size() - 3);
    const int hi = hexValue(line[line.size() - 2]);
    const int lo = hexValue(line[line.size() - 1]);
    if (body.empty() || hi < 0 || lo < 0)
        return std::nullopt;
    unsigned char sum = 0;
    for (const char ch : body) {
        const auto c = static_cast<unsigned char>(ch);
        // Raw '%' and '|' are allowed here because they are escape and separator; any other byte
        // that EncodeBody would have escaped makes the line invalid.
        if (c < 0x20 || c == 0x7F || c == '*')
            return std::nullopt;
        sum ^= c;
    }
    if (sum != hi * 16 + lo)
        return std::nullopt;

    Fields fields;
    fields.reserve(std::min<std::size_t>(
        kMaxFields, 1 + std::size_t(std::count(body.begin(), body.end(), '|'))));
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = body.find('|', start);
        const std::string_view raw = body.substr(
            start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        // Checked before each push, so at most kMaxFields fields come out, and a line with one
        // more is rejected whole rather than cut. Empty fields stay: "a||b" gives three.
        if (fields.size() == kMaxFields)
            return std::nullopt;
        auto field = Unescape(raw);
        if (!field)
            return std::nullopt;
        fields.push_back(std::move(*field));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    return fields;
}

void LineSplitter::Feed(const char *data, std::size_t size) {
    while (size > 0) {
        const auto *lf = static_cast<const char *>(std::memchr(data, '\n', size));
        const std::size_t piece = lf ? std::size_t(lf - data) : size;
        if (!discarding_) {
            // The carriage return still counts here, so a 1024-byte message followed by CR and LF
            // is reported overlong.
            if (current_.size() + piece > kMaxLine) {
                // Reported at once, so a reader waiting for an answer need not wait for the end.
                current_.clear();
                discarding_ = true;
                push(Line{{}, true});
            } else {
                current_.append(data, piece);
            }
        }
        if (!lf)
            return;
        if (!discarding_) {
            if (!current_.empty() && current_.back() == '\r')
                current_.pop_back();
            push(Line{std::move(current_), false});
            current_.clear();
        }
        // A line feed ends discarding, so the bytes after it start a fresh line.
        discarding_ = false;
        data = lf + 1;
        size -= piece + 1;
    }
}

void LineSplitter::push(Line line) {
    // Once kMaxReady lines wait unread, further lines are dropped without trace.
    if (ready_.size() < kMaxReady)
        ready_.push_back(std::move(line));
}

std::optional<LineSplitter::Line> LineSplitter::Next() {
    if (ready_.empty())
        return std::nullopt;
    Line line = std::move(ready_.front());
    ready_.pop_front();
    return line;
}

void LineSplitter::Reset() {
    ready_.clear();
    current_.clear();
    discarding_ = false;
}

std::string FormatDouble(double value) {
    // Any NaN comes out as "nan" with its sign dropped, so ParseDouble reads it back; to_chars
    // writes infinities as "inf" or "-inf".
    if (std::isnan(value))
        return "nan";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::optional<double> ParseDouble(std::string_view text) {
    if (text == "nan")
        return std::nan("");
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text must parse whole; a value outside double range such as "1e400" fails rather than
    // becoming infinity.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
    return parseInteger<std::int64_t>(text);
}

std::optional<std::uint64_t> ParseUInt64(std::string_view text) {
    return parseInteger<std::uint64_t>(text);
}

} // namespace standin
