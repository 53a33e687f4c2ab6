#include "store/Field.h"

#include "store/Failure.h"

#include <limits>

namespace tw {

namespace {

// Decimal text ("-12.3456", "1.5e-05") to value × 10000, exactly; digits beyond the fourth
// decimal round half away from zero.
std::optional<qint64> decimalToFixed(const QByteArray &text) {
    const QByteArray s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    __int128 mantissa = 0;
    int scale = 0; // mantissa × 10^-scale
    bool anyDigit = false;
    bool seenPoint = false;
    constexpr __int128 kMantissaLimit = static_cast<__int128>(1) << 100;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (mantissa < kMantissaLimit) {
                mantissa = mantissa * 10 + (c - '0');
                if (seenPoint) {
                    ++scale;
                }
            } else if (!seenPoint) {
                return std::nullopt; // far beyond any fixed-point value
            }
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit) {
        return std::nullopt;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        bool ok = false;
        const int exponent = s.mid(i + 1).toInt(&ok);
        if (!ok || exponent > 40 || exponent < -400) {
            return std::nullopt;
        }
        scale -= exponent;
    } else if (i != s.size()) {
        return std::nullopt;
    }
    // value × 10000 = mantissa × 10^(4 - scale)
    int shift = 4 - scale;
    while (shift > 0) {
        if (mantissa > kMantissaLimit) {
            return std::nullopt;
        }
        mantissa *= 10;
        --shift;
    }
    if (shift < 0) {
        __int128 divisor = 1;
        for (; shift < 0 && divisor < kMantissaLimit; ++shift) {
            divisor *= 10;
        }
        if (shift < 0) {
            mantissa = 0; // smaller than any representable amount
        } else {
            const __int128 quotient = mantissa / divisor;
            const __int128 remainder = mantissa % divisor;
            mantissa = quotient + (remainder * 2 >= divisor ? 1 : 0);
        }
    }
    if (mantissa > static_cast<__int128>(std::numeric_limits<qint64>::max())) {
        return std::nullopt;
    }
    const auto value = static_cast<qint64>(mantissa);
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
