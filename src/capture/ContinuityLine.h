#pragma once

#include "automation/FillReading.h"
#include "journal/Continuity.h"

#include <QChar>
#include <QString>

namespace tw {

// The error file's line about a fill's totaliser reading, in the station's own words and with
// its decimal separator, ending with a carriage return as the file's other lines do. Empty when
// there is nothing to say: the reading follows its series, or starts one silently.
QString ContinuityLine(const TFillReading &fill, const Continuity &continuity,
                       QChar decimalSeparator);

} // namespace tw
