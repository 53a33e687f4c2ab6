#include "store/Field.h"

#include "store/Failure.h"

#include <algorithm>
#include <limits>

namespace tw {

namespace {

// The amount of "-?[0-9]{1,14}(\.[0-9]{0,4})?" × 10000, the way a DECIMAL column nearly
// always reads; nothing for any other text, which decimalToFixed takes.
std::optional<qint64> plainAmount(QByteArrayView s) {
    const bool negative = !s.isEmpty() && s[0] == '-';
    qsizetype i = negative ? 1 : 0;
    qint64 value = 0;
    const qsizetype wholeFrom = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        value = value * 10 + (s[i++] - '0');
    }
    if (i == wholeFrom || i - wholeFrom > 14) {
        return std::nullopt;
    }
    int decimals = 0;
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9' && decimals < 4; ++i, ++decimals) {
            value = value * 10 + (s[i] - '0');
        }
    }
    if (i != s.size()) {
        return std::nullopt;
    }
    for (; decimals < 4; ++decimals) {
        value *= 10;
    }
    return negative ? -value : value;
}

// Decimal text ("-12.3456", "1.5e-05") to value × 10000, exactly: the digits are shifted,
// never multiplied in floating point; a fifth decimal of 5 or more rounds away from zero.
// Leading zeros are no digits here; the others are read twice, once to find where the point
// falls and once to take them, so nothing is copied.
std::optional<qint64> decimalToFixed(QByteArrayView text) {
    const QByteArrayView s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    const qsizetype first = i; // where the digits and the point begin
    qint64 count = 0;          // digits, leading zeros left out
    qint64 pointAt = 0;        // how many of them stand before the point
    bool seenPoint = false;
    bool anyDigit = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (!(count == 0 && c == '0')) {
                ++count;
            }
            if (!seenPoint && count != 0) {
                ++pointAt;
            } else if (seenPoint && count == 0) {
                --pointAt; // a zero right after the point, before any other digit
            }
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    const qsizetype last = i;
    if (!anyDigit) {
        return std::nullopt;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        bool ok = false;
        const int exponent = s.sliced(i + 1).toInt(&ok);
        if (!ok || exponent > 400 || exponent < -400) {
            return std::nullopt;
        }
        pointAt += exponent;
    } else if (i != s.size()) {
        return std::nullopt;
    }
    // The result's digits are the first pointAt + 4 of them; the next one rounds.
    const qint64 kept = pointAt + 4;
    if (kept > 19) {
        return count == 0 ? std::optional<qint64>(0) : std::nullopt;
    }
    quint64 value = 0;
    qint64 d = 0;
    for (qsizetype k = first; k < last && d <= kept; ++k) {
        const char c = s[k];
        if (c == '.' || (d == 0 && c == '0')) {
            continue;
        }
        if (d < kept) {
            value = value * 10 + quint64(c - '0');
        } else if (c >= '5') {
            ++value;
        }
        ++d;
    }
    for (; d < kept; ++d) {
        value *= 10;
    }
    if (value > quint64(std::numeric_limits<qint64>::max())) {
        return std::nullopt;
    }
    return negative ? -qint64(value) : qint64(value);
}

// The value of "-?[0-9]{1,9}", the way an INT column nearly always reads; nothing for any
// other text, which the general reading below takes.
std::optional<qint32> plainInteger(QByteArrayView s) {
    const bool negative = !s.isEmpty() && s[0] == '-';
    const QByteArrayView digits = s.sliced(negative ? 1 : 0);
    if (digits.isEmpty() || digits.size() > 9) {
        return std::nullopt;
    }
    qint32 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

} // namespace

QDateTime Field::ZeroDateTime() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

qint32 Field::AsInteger() const {
    if (!value_) {
        return 0;
    }
    const QByteArrayView s = bytes().trimmed();
    if (const std::optional<qint32> plain = plainInteger(s)) {
        return *plain;
    }
    bool ok = false;
    qint64 v = s.toLongLong(&ok);
    if (!ok) {
        // a decimal column read as an integer keeps its whole part
        const double d = s.toDouble(&ok);
        if (ok && d > -9.3e18 && d < 9.3e18) {
            v = static_cast<qint64>(d);
        } else {
            ok = false;
        }
    }
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max()) {
        throw EConvertError::notAnInteger(QString::fromUtf8(bytes()));
    }
    return static_cast<qint32>(v);
}

QString Field::AsString() const {
    return value_ ? QString::fromUtf8(bytes()) : QString();
}

QDateTime Field::AsDateTime() const {
    if (!value_) {
        return ZeroDateTime();
    }
    const QString s = QString::fromUtf8(bytes()).trimmed();
    if (s.startsWith(QLatin1String("0000-00-00"))) {
        return ZeroDateTime();
    }
    const QString datePart = s.left(10);
    const QDate date = QDate::fromString(datePart, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid()) {
        QTime time(0, 0);
        if (s.size() > 11) {
            time = QTime::fromString(s.mid(11, 8), QStringLiteral("HH:mm:ss"));
        }
        if (time.isValid()) {
            return QDateTime(date, time);
        }
    } else {
        const QTime time = QTime::fromString(s.left(8), QStringLiteral("HH:mm:ss"));
        if (time.isValid()) {
            return QDateTime(ZeroDateTime().date(), time);
        }
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(s));
}

qint64 Field::AsCurrency() const {
    if (!value_) {
        return 0;
    }
    if (const std::optional<qint64> plain = plainAmount(bytes())) {
        return *plain;
    }
    if (const std::optional<qint64> v = decimalToFixed(bytes())) {
        return *v;
    }
    throw EConvertError(
        QStringLiteral("'%1' is not a valid currency value").arg(QString::fromUtf8(bytes())));
}

} // namespace tw
