#include "store/Names.h"

#include <QString>

#include <algorithm>

namespace tw {

namespace {

// Names are nearly always ASCII, compared here directly; the first character outside ASCII
// hands the whole comparison to Qt.
constexpr char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

bool allAscii(QByteArrayView s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return uchar(c) < 0x80; });
}

bool allAscii(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Open when a character outside ASCII leaves it to Qt. While both are ASCII their characters
// stand at the same places, so the first difference decides.
enum class AsciiMatch { Open, Different, IgnoringCase, Exactly };

AsciiMatch matchAscii(QStringView asked, QByteArrayView given) {
    const qsizetype n = std::min(asked.size(), given.size());
    qsizetype i = 0;
    while (i < n && asked[i].unicode() == uchar(given[i]) && uchar(given[i]) < 0x80) {
        ++i; // most names are spelled alike
    }
    const bool alike = i == n;
    for (; i < n; ++i) {
        const char16_t a = asked[i].unicode();
        const uchar g = uchar(given[i]);
        if (a >= 0x80 || g >= 0x80) {
            return AsciiMatch::Open;
        }
        if (asciiLower(a) != asciiLower(g)) {
            return AsciiMatch::Different;
        }
    }
    if (asked.size() == given.size()) {
        return alike ? AsciiMatch::Exactly : AsciiMatch::IgnoringCase;
    }
    return allAscii(asked.sliced(n)) && allAscii(given.sliced(n)) ? AsciiMatch::Different
                                                                  : AsciiMatch::Open;
}

} // namespace

NameMatch MatchColumnName(QStringView asked, QByteArrayView given) {
    switch (matchAscii(asked, given)) {
    case AsciiMatch::Exactly:
        return NameMatch::Exactly;
    case AsciiMatch::IgnoringCase:
        return NameMatch::IgnoringCase;
    case AsciiMatch::Different:
        return NameMatch::Different;
    case AsciiMatch::Open:
        break;
    }
    return asked.compare(QString::fromUtf8(given), Qt::CaseInsensitive) == 0
               ? NameMatch::IgnoringCase
               : NameMatch::Different;
}

bool IsParameterName(QStringView asked, QByteArrayView written) {
    const AsciiMatch match = matchAscii(asked, written);
    if (match == AsciiMatch::Open) {
        return asked.toString().toLower() == QString::fromLatin1(written).toLower();
    }
    return match != AsciiMatch::Different;
}

bool SameMarkerName(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size()) {
        return false;
    }
    if (a == b) {
        return true;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(uchar(a[i])) != asciiLower(uchar(b[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace tw
