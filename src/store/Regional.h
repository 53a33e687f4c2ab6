#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

namespace tw {

// The process's regional settings as the system uses them: decimal separator, short-date
// order and separator, time separator. Taken from QLocale::system() (LC_ALL, LC_TIME, ...).
struct Regional {
    QChar decimalSeparator = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    // Order of the short date's parts: "DMY", "MDY" or "YMD".
    QString dateOrder = QStringLiteral("MDY");

    static Regional System();
    static Regional FromLocale(const QLocale &locale);
};

} // namespace tw
