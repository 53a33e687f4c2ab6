#pragma once

#include "store/Regional.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <QTime>

namespace tw {

// The module's date text read under the regional short-date order and separator: day and month
// of one or two digits; the year of four digits, or of one or two placed in the hundred years
// that begin 50 years before `today`; without a year, today's year. Blanks around the text are
// ignored. `today` when the text is no valid date.
QDate ParseFillDate(const QString &text, const Regional &regional, const QDate &today);

// "hh:nn" or "hh:nn:ss" with the regional time separator (one or two digits each; seconds 0
// when absent). Blanks around the text are ignored. `now` when the text is no valid time.
QTime ParseFillTime(const QString &text, const Regional &regional, const QTime &now);

// "yyyy-mm-dd", hyphens whatever the regional settings say.
QString FormatSqlDate(const QDate &date);

// "hh:nn:ss" joined by the regional time separator.
QString FormatSqlTime(const QTime &time, QChar timeSeparator);

} // namespace tw
