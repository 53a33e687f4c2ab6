#pragma once

#include "journal/Journal.h"

#include <QDate>
#include <QString>
#include <cstdio>

namespace tw {

// One line of the journal listing: when read, nozzle, amount, volume, totaliser, state and
// the reason a fill was not recorded.
QString JournalListingLine(const JournalFill &fill);

// One line of the gap listing: when the fill after the gap was read, its nozzle, the litres
// unaccounted for, the readings on either side, and the fills they came from.
QString GapListingLine(const CheckedFill &fill, QChar decimalSeparator);

// `tankwarden --journal`: the fills not recorded, one line each. Exit status.
int ListJournal(const QString &path, std::FILE *out, std::FILE *err);
// `tankwarden --resend-failed`: failed and no-cash-day fills become pending. Exit status.
int ResendFailedFills(const QString &path, std::FILE *out, std::FILE *err);
// `tankwarden --gaps [--from DAY] [--to DAY]`: the gaps of the fills read in those days (an
// invalid day: no limit), oldest first. Exit status.
int ListGaps(const QString &path, const QDate &from, const QDate &to, std::FILE *out,
             std::FILE *err);
// `tankwarden --report DAY [--csv]`: the day's movement per nozzle and per product; the
// products come from the database the settings file names. Exit status.
int PrintDayReport(const QString &path, const QString &settingsPath, const QDate &day, bool csv,
                   std::FILE *out, std::FILE *err);

} // namespace tw
