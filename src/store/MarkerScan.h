#pragma once

#include <QtGlobal>

#include <cstring>

// Finding parameter markers, for statement text in UTF-16 (as written) and in UTF-8 (as sent).
namespace tw::markerscan {

// The marker rules read only ASCII, and UTF-8 never uses an ASCII byte inside a longer
// sequence, so the same scan serves UTF-16 text and UTF-8 bytes.
template <class Char> inline bool isNameChar(Char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

template <class Char> inline bool isQuote(Char c) {
    return c == '\'' || c == '"' || c == '`';
}

// Where the next quote or colon stands at or after `from`; n when there is none.
template <class Char>
inline qsizetype nextQuoteOrColon(const Char *text, qsizetype from, qsizetype n) {
    while (from < n && !isQuote(text[from]) && text[from] != ':') {
        ++from;
    }
    return from;
}

// The same in UTF-8, searched for rather than walked: with no colon left, no quote after
// matters either.
inline qsizetype nextQuoteOrColon(const char *text, qsizetype from, qsizetype n) {
    if (from >= n) {
        return n; // past the end of an unclosed literal
    }
    const void *colon = std::memchr(text + from, ':', std::size_t(n - from));
    if (!colon) {
        return n;
    }
    qsizetype next = static_cast<const char *>(colon) - text;
    for (const char quote : {'\'', '"', '`'}) {
        if (const void *q = std::memchr(text + from, quote, std::size_t(next - from))) {
            next = static_cast<const char *>(q) - text;
        }
    }
    return next;
}

// Calls found(position, length) for every marker of text[0, n), in order.
template <class Char, class Found> void scanMarkers(const Char *text, qsizetype n, Found found) {
    qsizetype i = 0;
    while ((i = nextQuoteOrColon(text, i, n)) < n) {
        const Char c = text[i];
        if (isQuote(c)) {
            // Skip the quoted part. Inside ' and ", a backslash escapes the next character;
            // a doubled quote stays inside the literal, which the loop handles by reopening.
            const bool backslashEscapes = c != '`';
            ++i;
            while (i < n && text[i] != c) {
                if (backslashEscapes && text[i] == '\\') {
                    ++i;
                }
                ++i;
            }
            ++i; // the closing quote (or past the end of an unclosed literal)
            continue;
        }
        if (i + 1 < n && isNameChar(text[i + 1])) { // c is a colon
            qsizetype end = i + 1;
            while (end < n && isNameChar(text[end])) {
                ++end;
            }
            found(i, end - i);
            i = end;
            continue;
        }
        ++i;
    }
}

} // namespace tw::markerscan
