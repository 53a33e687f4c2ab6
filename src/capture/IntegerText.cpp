/*
 * Converts the back office's integer texts. StrToIntOpt reads the sign, the base prefix and the
 * digits itself, checking the signed 32-bit range after every digit. StrToInt turns its empty
 * answer into EConvertError.
 */
#include "capture/IntegerText.h"

#include "store/Failure.h"

#include <limits>

namespace tw {

namespace {

int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9') {
        value = u - u'0';
    } else if (u >= u'a' && u <= u'f') {
        value = u - u'a' + 10;
    } else if (u >= u'A' && u <= u'F') {
        value = u - u'A' + 10;
    }
    // A letter beyond the base is refused: 'a' in base 10 gives 10, which is not below 10, so the
    // result is -1.
    return value < base ? value : -1;
}

} // namespace

std::optional<qint32> StrToIntOpt(const QString &text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    // The sign comes before the prefix, so "-$1F" reads as -31.
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0') &&
               (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i == n) {
        return std::nullopt; // no digits
    }
    // The magnitude may reach 2^31 for the most negative value.
    const qint64 limit =
        static_cast<qint64>(std::numeric_limits<qint32>::max()) + (negative ? 1 : 0);
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const int d = digitValue(text.at(i), base);
        if (d < 0) {
            return std::nullopt;
        }
        magnitude = magnitude * base + d;
        // Checking after every digit keeps the magnitude within qint64. "2147483648" fails,
        // "-2147483648" passes, and "$80000000" fails because it is positive.
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    return static_cast<qint32>(negative ? -magnitude : magnitude);
}

qint32 StrToInt(const QString &text) {
    if (auto value = StrToIntOpt(text)) {
        return *value;
    }
    throw EConvertError::notAnInteger(text);
}

} // namespace tw
