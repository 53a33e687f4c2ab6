/*
 * Writes doubles and fixed-point amounts as text and converts doubles to fixed point.
 * FormatGeneral rounds to 15 significant digits through toDecimal, then picks fixed or exponent
 * layout from the rounded exponent. FormatDecimals uses Qt's fixed formatting and swaps the point
 * for the given separator. FormatFixedPoint and ToFixedPoint work with integers scaled by 10000,
 * rounding ties to even.
 */
#include "capture/NumberFormat.h"

#include "store/Failure.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace tw {

namespace {

constexpr int kSignificantDigits = 15;

// The value rounded to 15 significant digits: digits without trailing zeros, and the decimal
// exponent of the first digit (value = d.ddd × 10^exponent).
struct Decimal {
    QString digits;
    int exponent = 0;
};

Decimal toDecimal(double magnitude) {
    // to_chars is independent of the C locale, which the process sets from the environment.
    std::array<char, 64> buffer{};
    // Precision 14 in scientific form gives 15 significant digits; 1234.5 becomes
    // "1.23450000000000e+03".
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                         std::chars_format::scientific, kSignificantDigits - 1);
    Decimal d;
    if (ec != std::errc()) {
        return d;
    }
    const char *p = buffer.data();
    // Collects the digits before 'e' and skips the point, giving "123450000000000". Exponent 3 is
    // read next, and the trailing zeros are then trimmed to "12345".
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') {
            d.digits += QLatin1Char(*p);
        }
    }
    if (p < end) {
        // The plus sign is stepped over because from_chars does not accept a leading '+' for
        // integers.
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, d.exponent);
    }
    while (d.digits.size() > 1 && d.digits.endsWith(QLatin1Char('0'))) {
        d.digits.chop(1);
    }
    return d;
}

QString fixedNotation(const Decimal &d, QChar separator) {
    // Digits "12345" with exponent 3 give 4 integer digits, so "1234", the separator and "5".
    // Digits "15" with exponent -2 give -1, so "0", the separator, one zero and "15", which is
    // 0.015.
    const int integerDigits = d.exponent + 1;
    if (integerDigits <= 0) {
        return QLatin1String("0") + separator + QString(-integerDigits, QLatin1Char('0')) +
               d.digits;
    }
    if (d.digits.size() <= integerDigits) {
        // Digits "15" with exponent 5 pad to "150000", with no separator.
        return d.digits + QString(integerDigits - d.digits.size(), QLatin1Char('0'));
    }
    return d.digits.left(integerDigits) + separator + d.digits.mid(integerDigits);
}

QString exponentNotation(const Decimal &d, QChar separator) {
    QString text = d.digits.left(1);
    if (d.digits.size() > 1) {
        text += separator + d.digits.mid(1);
    }
    // Negative exponents keep their minus and positive ones have no plus sign: "5E-5", "1.5E20".
    return text + QLatin1Char('E') + QString::number(d.exponent);
}

} // namespace

QString FormatGeneral(double value, QChar decimalSeparator) {
    if (std::isnan(value)) {
        return QStringLiteral("NAN");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    }
    if (value == 0) {
        return QStringLiteral("0"); // negative zero too
    }
    const Decimal d = toDecimal(std::fabs(value));
    // decided after rounding: 9.99999999999999999E14 has become 1E15 by now
    const bool exponent = d.exponent < -4 || d.exponent >= kSignificantDigits;
    const QString text =
        exponent ? exponentNotation(d, decimalSeparator) : fixedNotation(d, decimalSeparator);
    return value < 0 ? QLatin1Char('-') + text : text;
}

QString FormatDecimals(double value, int decimals, QChar decimalSeparator) {
    if (!std::isfinite(value)) {
        return FormatGeneral(value, decimalSeparator);
    }
    QString text = QString::number(value, 'f', decimals);
    // With no digit from 1 to 9 the text rounded to zero. For example, -0.004 with 2 decimals
    // gives "-0.00", which loses its sign here.
    const bool zero = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c >= QLatin1Char('1') && c <= QLatin1Char('9');
    });
    if (zero && text.startsWith(QLatin1Char('-'))) {
        text.remove(0, 1);
    }
    // QString::number always writes '.', so this is the only place the separator enters.
    return text.replace(QLatin1Char('.'), decimalSeparator);
}

QString FormatFixedPoint(qint64 fixed, int decimals) {
    if (decimals < 0 || decimals > 4) {
        throw ERangeError(
            QStringLiteral("%1 decimals asked of a fixed-point amount").arg(decimals));
    }
    quint64 divisor = 1;
    // divisor is 10^(4 - decimals): 2 decimals give 100, 4 decimals give 1.
    for (int i = decimals; i < 4; ++i) {
        divisor *= 10;
    }
    const bool negative = fixed < 0;
    // unsigned negation keeps INT64_MIN's magnitude
    const quint64 magnitude =
        negative ? 0 - static_cast<quint64>(fixed) : static_cast<quint64>(fixed);
    quint64 units = magnitude / divisor;
    const quint64 rest = magnitude % divisor;
    // With 3 decimals, 12345 gives units 1234 and remainder 5, a tie with even units, so it stays
    // 1234 ("1.234"). 12355 gives odd units 1235, which rounds to 1236 ("1.236").
    if (rest * 2 > divisor || (rest * 2 == divisor && units % 2 == 1)) {
        ++units;
    }
    quint64 scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    QString text;
    // -4 with 2 decimals rounds to 0 units and is written "0.00", with no minus sign.
    if (negative && units != 0) {
        text += QLatin1Char('-');
    }
    text += QString::number(units / scale);
    if (decimals > 0) {
        text += QLatin1Char('.') +
                QString::number(units % scale).rightJustified(decimals, QLatin1Char('0'));
    }
    return text;
}

qint64 ToFixedPoint(double value) {
    // The product is formed in long double so the scaling adds less rounding than a double
    // multiply would before rint.
    const long double product = static_cast<long double>(value) * 10000.0L;
    // rintl rounds ties to even under the default rounding mode
    const long double rounded = std::rint(product);
    constexpr long double kLimit = 9223372036854775808.0L; // 2^63
    // The upper bound is exclusive because 2^63 itself does not fit in qint64; -2^63 does.
    if (!(rounded >= -kLimit && rounded < kLimit)) {
        throw EInvalidOp(); // NaN fails both comparisons
    }
    return static_cast<qint64>(rounded);
}

} // namespace tw
