#pragma once

#include "app/IniFile.h"
#include "store/Connection.h"

#include <optional>

namespace tw {

// The database connection as section [Mysql] gives it (host, port, database, user, password),
// with the program's defaults for what is missing.
ConnectionSettings ReadDatabaseSettings(const IniFile &ini);

// [Diario] ToleranciaLitros: litres a totaliser may move beyond a fill's volume before it is a
// gap. A decimal number with "." or "," as separator; missing, empty, negative or unreadable:
// the default, 0.01.
double ReadToleranceLitres(const IniFile &ini);
inline constexpr double kDefaultToleranceLitres = 0.01;

// A decimal setting as a person writes it: digits with "." or "," before the decimals
// ("0.05", "0,05", "2"). Nothing for anything else, a sign included.
std::optional<double> ParseDecimalSetting(const QString &text);

} // namespace tw
