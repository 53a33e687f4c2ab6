#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace tw {

// A whole number as the back office writes it in texts: an optional sign, then decimal digits,
// or hexadecimal digits after "$", "0x" or "0X". No blanks anywhere. Values outside the signed
// 32-bit range, hexadecimal ones included, give nothing.
std::optional<qint32> StrToIntOpt(const QString &text);

// The same, throwing EConvertError "'%s' is not a valid integer value" for a text that does
// not convert.
qint32 StrToInt(const QString &text);

} // namespace tw
