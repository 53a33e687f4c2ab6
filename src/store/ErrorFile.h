#pragma once

#include <QDateTime>
#include <QString>
#include <exception>

namespace tw {

// Appends "dd/mm/yy hh:nn:ss - " + texto + CR LF to the error file, in the locale's 8-bit
// encoding, with the regional date and time separators. Throws EInOutError when the file
// cannot be opened or written. Texts holding their own carriage returns are written unchanged.
void GravarArquivo(const QString &texto);
void GravarArquivo(const QString &texto, const QDateTime &now, const QString &path);

// The error-file text of a handled failure: kind, " error raised, with message : ", message,
// CR.
QString FailureLine(const std::exception &failure);
// The two halves of that line: the failure's kind name and its message.
QString FailureKind(const std::exception &failure);
QString FailureMessage(const std::exception &failure);

// The error file's name, in the working directory.
inline constexpr const char *kErrorFileName = "bomba.txt";

} // namespace tw
