#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

namespace tw {

// The log view's number format: the shortest text with at most 15 significant digits, no
// trailing zeros, the separator only with a fraction, no thousands separator. Exponent form
// ("5E-5", "1.5E20") only below 0.0001 or with more than 15 integer digits. Zero is "0";
// NaN and infinities are "NAN", "INF" and "-INF".
QString FormatGeneral(double value, QChar decimalSeparator);

// Litres and readings in a report: exactly `decimals` decimals (to the nearest, halves away from
// zero), the given separator, no thousands separator, and no minus sign on a value that rounds
// to zero. NaN and infinities as FormatGeneral writes them.
QString FormatDecimals(double value, int decimals, QChar decimalSeparator);

// A fixed-point amount (value × 10000) with exactly `decimals` decimals (0 to 4), as "%12.3f" /
// "%12.2f" under en-US would write it, trimmed: the dropped digits round to the nearest, ties to
// even, on the integer itself; "." as point, a leading zero, and a minus sign only when the
// rounded value is not zero. Other `decimals` throw ERangeError.
QString FormatFixedPoint(qint64 fixed, int decimals);

// value × 10000 computed in extended precision and rounded to the nearest, ties to even.
// NaN, infinities and products outside the signed 64-bit range throw EInvalidOp.
qint64 ToFixedPoint(double value);

} // namespace tw
