#include "store/Field.h"

#include "store/Failure.h"

#include <algorithm>
#include <limits>

namespace tw {

namespace {

// Decimal text ("-12.3456", "1.5e-05") to value × 10000, exactly: the digits are shifted,
// never multiplied in floating point; a fifth decimal of 5 or more rounds away from zero.
std::optional<qint64> decimalToFixed(const QByteArray &text) {
    const QByteArray s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    QByteArray digits;  // every digit, the point left out
    qint64 pointAt = 0; // how many of them stand before the point
    bool seenPoint = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            if (!(digits.isEmpty() && c == '0')) {
                digits += c;
            }
            if (!seenPoint && !digits.isEmpty()) {
                ++pointAt;
            } else if (seenPoint && digits.isEmpty()) {
                --pointAt; // a zero right after the point, before any other digit
            }
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (std::none_of(s.begin(), s.begin() + i, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        bool ok = false;
        const int exponent = s.mid(i + 1).toInt(&ok);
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
        return digits.isEmpty() ? std::optional<qint64>(0) : std::nullopt;
    }
    quint64 value = 0;
    for (qint64 d = 0; d < kept; ++d) {
        value = value * 10 + (d < digits.size() ? quint64(digits[d] - '0') : 0);
    }
    if (kept >= 0 && kept < digits.size() && digits[kept] >= '5') {
        ++value;
    }
    if (value > quint64(std::numeric_limits<qint64>::max())) {
        return std::nullopt;
    }
    return negative ? -qint64(value) : qint64(value);
}

} // namespace

QDateTime Field::ZeroDateTime() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

qint32 Field::AsInteger() const {
    if (!value_) {
        return 0;
    }
    const QByteArray s = value_->trimmed();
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
        throw EConvertError::notAnInteger(QString::fromUtf8(*value_));
    }
    return static_cast<qint32>(v);
}

QString Field::AsString() const {
    return value_ ? QString::fromUtf8(*value_) : QString();
}

QDateTime Field::AsDateTime() const {
    if (!value_) {
        return ZeroDateTime();
    }
    const QString s = QString::fromUtf8(*value_).trimmed();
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
    if (auto v = decimalToFixed(*value_)) {
        return *v;
    }
    throw EConvertError(
        QStringLiteral("'%1' is not a valid currency value").arg(QString::fromUtf8(*value_)));
}

} // namespace tw
