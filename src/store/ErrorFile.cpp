/*
 * Appends timestamped lines to the error file and renders handled exceptions as text for it.
 * Failure subclasses give their own kind and message, while any other std::exception reads as
 * "Exception" with its what() text. The one-argument GravarArquivo uses the current time and the
 * default file name.
 */
#include "store/ErrorFile.h"

#include "store/Failure.h"
#include "store/Regional.h"

#include <QFile>

namespace tw {

namespace {

// Keeps the last two digits and pads to two places: 123 gives "23", 7 gives "07".
QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n % 100, 2, 10, QLatin1Char('0'));
}

// "dd/mm/yy hh:nn:ss" with the regional separators.
QString stamp(const QDateTime &now) {
    const Regional r = Regional::System();
    const QDate d = now.date();
    const QTime t = now.time();
    return twoDigits(d.day()) + r.dateSeparator + twoDigits(d.month()) + r.dateSeparator +
           twoDigits(d.year()) + QLatin1Char(' ') + twoDigits(t.hour()) + r.timeSeparator +
           twoDigits(t.minute()) + r.timeSeparator + twoDigits(t.second());
}

} // namespace

QString FailureKind(const std::exception &failure) {
    const auto *known = dynamic_cast<const Failure *>(&failure);
    return known ? QString::fromLatin1(known->kind()) : QStringLiteral("Exception");
}

QString FailureMessage(const std::exception &failure) {
    const auto *known = dynamic_cast<const Failure *>(&failure);
    return known ? known->message() : QString::fromLocal8Bit(failure.what());
}

QString FailureLine(const std::exception &failure) {
    return FailureKind(failure) + QStringLiteral(" error raised, with message : ") +
           FailureMessage(failure) + QLatin1Char('\r');
}

void GravarArquivo(const QString &texto) {
    GravarArquivo(texto, QDateTime::currentDateTime(), QString::fromLatin1(kErrorFileName));
}

void GravarArquivo(const QString &texto, const QDateTime &now, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw EInOutError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    }
    const QByteArray line = (stamp(now) + QLatin1String(" - ") + texto).toLocal8Bit() + "\r\n";
    // A short write or a failed flush both throw here; flushing makes write errors surface now
    // rather than silently when the file is closed.
    if (file.write(line) != line.size() || !file.flush()) {
        throw EInOutError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
    }
}

} // namespace tw
