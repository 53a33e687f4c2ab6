#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <vector>

class QWidget;

namespace tw {

// The application title: title of the plain message boxes and of the error report.
inline const QString kAppTitle = QStringLiteral("Pistalon");

// Every message box of the program goes through here, so tests can answer them.
class Dialogs {
public:
    enum class Icon { None, Information, Question, Error };
    // Button codes as the program compares them.
    static constexpr int Ok = 1;
    static constexpr int Yes = 6;
    static constexpr int No = 7;

    struct Shown {
        Icon icon;
        QString title;
        QString text;
    };
    // Answers a box instead of showing it; receives what would have been shown.
    using Responder = std::function<int(const Shown &)>;

    // A box with one OK button, modal to the application.
    static void Message(const QString &text, const QString &title = kAppTitle,
                        Icon icon = Icon::None);
    // Yes and No, question icon, No the default; returns Yes or No.
    static int Confirmar(const QString &text);

    // Tests: answer every box through `responder` (nullptr: show real boxes again).
    static void SetResponder(Responder responder);
};

// The text of the standard error report: the message with a full stop appended unless its
// last character is a full stop or a character of lower code.
QString ErrorReportText(const QString &message);
// The standard error report for a failure nobody handled: error icon, title "Pistalon".
void ShowErrorReport(const std::exception &failure);

} // namespace tw
