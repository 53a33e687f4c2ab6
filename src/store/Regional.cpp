/*
 * Derives the regional settings from a locale. The decimal separator comes from its decimal point,
 * and the date order and the date and time separators come from its short date and time formats.
 * Each has a fallback when the format gives none.
 */
#include "store/Regional.h"

namespace tw {

namespace {

// The first character of a format that is neither a field letter nor a blank.
QChar separatorIn(const QString &format, QChar fallback) {
    // Nothing counts before the first letter. After it, the first character that is not a letter,
    // blank or quote wins: "dd/MM/yyyy" gives '/'.
    bool inField = false;
    for (const QChar c : format) {
        if (c.isLetter()) {
            inField = true;
        } else if (inField && !c.isSpace() && c != QLatin1Char('\'')) {
            return c;
        }
    }
    return fallback;
}

QString orderIn(const QString &format) {
    QString order;
    for (const QChar c : format) {
        QChar part;
        if (c == QLatin1Char('d')) {
            part = QLatin1Char('D');
        } else if (c == QLatin1Char('M')) {
            part = QLatin1Char('M');
        } else if (c == QLatin1Char('y')) {
            part = QLatin1Char('Y');
        }
        if (!part.isNull() && !order.contains(part)) {
            order += part;
        }
    }
    // Each of d, M and y counts once, at its first place: "dd/MM/yyyy" gives "DMY", and a format
    // lacking one of them gives "MDY".
    return order.size() == 3 ? order : QStringLiteral("MDY");
}

} // namespace

Regional Regional::FromLocale(const QLocale &locale) {
    Regional r;
    const QString point = locale.decimalPoint();
    r.decimalSeparator = point.isEmpty() ? QLatin1Char('.') : point.at(0);
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    r.dateSeparator = separatorIn(dateFormat, QLatin1Char('/'));
    r.dateOrder = orderIn(dateFormat);
    r.timeSeparator = separatorIn(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
    return r;
}

Regional Regional::System() {
    return FromLocale(QLocale::system());
}

} // namespace tw
