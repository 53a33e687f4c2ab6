#pragma once

#include "journal/Journal.h"

#include <QString>
#include <cstdio>

namespace tw {

// One line of the journal listing: when read, nozzle, amount, volume, totaliser, state and
// the reason a fill was not recorded.
QString JournalListingLine(const JournalFill &fill);

// `tankwarden --journal`: the fills not recorded, one line each. Exit status.
int ListJournal(const QString &path, std::FILE *out, std::FILE *err);
// `tankwarden --resend-failed`: failed and no-cash-day fills become pending. Exit status.
int ResendFailedFills(const QString &path, std::FILE *out, std::FILE *err);

} // namespace tw
