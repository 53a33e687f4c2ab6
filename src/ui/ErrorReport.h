#pragma once

#include <QString>
#include <exception>

namespace tw {

// The text of the standard error report: the message with a full stop appended unless its
// last character is a full stop or a character of lower code.
QString ErrorReportText(const QString &message);
// The standard error report for a failure nobody handled: error icon, title "Pistalon".
void ShowErrorReport(const std::exception &failure);

} // namespace tw
