/*
 * Reads the module's date and time texts under the regional separators and date order, and writes
 * dates and times in the fixed shapes the SQL texts use. Each field goes through numberField, so a
 * sign, an inner blank or a non-ASCII digit makes the whole text fall back to the given today or
 * now. A date or time that parses but does not exist falls back the same way.
 */
#include "capture/FillTimes.h"

#include <QStringList>
#include <optional>

namespace tw {

namespace {

// A field of 1 to maxDigits ASCII digits.
std::optional<int> numberField(const QString &field, qsizetype maxDigits) {
    // The digit limit (2 or 4) also keeps the accumulated value far inside int.
    if (field.isEmpty() || field.size() > maxDigits) {
        return std::nullopt;
    }
    int value = 0;
    for (const QChar c : field) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// A short date's year: four digits as they stand; one or two placed in the hundred years that
// begin 50 years before `today`.
std::optional<int> yearField(const QString &field, const QDate &today) {
    // A three-digit year is rejected explicitly, because numberField with a limit of 4 would
    // accept it.
    if (field.size() == 3) {
        return std::nullopt;
    }
    std::optional<int> year = numberField(field, 4);
    if (year && field.size() <= 2) {
        // With today's year 2070, windowStart is 2020 and the base century is 2000. So "30"
        // becomes 2030, and "10" gives 2010, which is below 2020 and becomes 2110.
        const int windowStart = today.year() - 50;
        *year += windowStart / 100 * 100;
        if (*year < windowStart) {
            *year += 100;
        }
    }
    return year;
}

QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QDate ParseFillDate(const QString &text, const Regional &regional, const QDate &today) {
    // Only the outer blanks are trimmed; a blank inside a field makes numberField fail.
    const QStringList parts = text.trimmed().split(regional.dateSeparator);
    if (parts.size() != 2 && parts.size() != 3) {
        return today;
    }
    const QString &order = regional.dateOrder;
    std::optional<int> day;
    std::optional<int> month;
    std::optional<int> year;
    if (parts.size() == 3) {
        for (int i = 0; i < 3; ++i) {
            // A date order that is not exactly three letters assigns no field, so the text falls
            // back to today.
            const QChar part = order.size() == 3 ? order.at(i) : QLatin1Char('?');
            if (part == QLatin1Char('D')) {
                day = numberField(parts.at(i), 2);
            } else if (part == QLatin1Char('M')) {
                month = numberField(parts.at(i), 2);
            } else if (part == QLatin1Char('Y')) {
                year = yearField(parts.at(i), today);
            }
        }
    } else {
        // day and month only, in the order they keep without the year
        const bool dayFirst = order.indexOf(QLatin1Char('D')) < order.indexOf(QLatin1Char('M'));
        day = numberField(parts.at(dayFirst ? 0 : 1), 2);
        month = numberField(parts.at(dayFirst ? 1 : 0), 2);
        year = today.year();
    }
    if (!day || !month || !year) {
        return today;
    }
    const QDate date(*year, *month, *day);
    // Existing digits that form no date, such as 31 in month 2, also give today.
    return date.isValid() ? date : today;
}

QTime ParseFillTime(const QString &text, const Regional &regional, const QTime &now) {
    const QStringList parts = text.trimmed().split(regional.timeSeparator);
    if (parts.size() != 2 && parts.size() != 3) {
        return now;
    }
    const std::optional<int> hour = numberField(parts.at(0), 2);
    const std::optional<int> minute = numberField(parts.at(1), 2);
    // Two parts mean no seconds, so the optional holds 0 and passes the check below.
    const std::optional<int> second = parts.size() == 3 ? numberField(parts.at(2), 2) : 0;
    // QTime::isValid rejects, for example, hour 24 or minute 60.
    if (!hour || !minute || !second || !QTime::isValid(*hour, *minute, *second)) {
        return now;
    }
    return QTime(*hour, *minute, *second);
}

QString FormatSqlDate(const QDate &date) {
    // Years below 1000 are zero-padded, so year 5 is written "0005".
    return QString::number(date.year()).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') +
           twoDigits(date.month()) + QLatin1Char('-') + twoDigits(date.day());
}

QString FormatSqlTime(const QTime &time, QChar timeSeparator) {
    // The regional separator is used here and in FindRecordedFill alike, so the lookup matches
    // what the insert wrote.
    return twoDigits(time.hour()) + timeSeparator + twoDigits(time.minute()) + timeSeparator +
           twoDigits(time.second());
}

} // namespace tw
