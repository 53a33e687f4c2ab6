/*
 * Builds and shows the standard error report, using a Failure's own message when there is one.
 */
#include "ui/ErrorReport.h"

#include "store/Failure.h"
#include "ui/Dialogs.h"

namespace tw {

QString ErrorReportText(const QString &message) {
    // '!' is below '.', so "Erro!" stays as it is; an empty message becomes ".".
    if (!message.isEmpty() && message.back().unicode() <= u'.') {
        return message;
    }
    return message + QLatin1Char('.');
}

void ShowErrorReport(const std::exception &failure) {
    const auto *known = dynamic_cast<const Failure *>(&failure);
    const QString message = known ? known->message() : QString::fromLocal8Bit(failure.what());
    Dialogs::Message(ErrorReportText(message), kAppTitle, Dialogs::Icon::Error);
}

} // namespace tw
