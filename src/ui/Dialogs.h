#pragma once

#include "ui/AppTitle.h"

#include <QString>
#include <functional>

namespace tw {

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
        QString informative; // the smaller text beneath, when there is one
    };
    // Answers a box instead of showing it; receives what would have been shown.
    using Responder = std::function<int(const Shown &)>;

    // A box with one OK button, modal to the application; `informative` goes beneath the text.
    static void Message(const QString &text, const QString &title = kAppTitle,
                        Icon icon = Icon::None, const QString &informative = QString());
    // Yes and No, question icon, No the default; returns Yes or No.
    static int Confirmar(const QString &text);

    // Tests: answer every box through `responder` (nullptr: show real boxes again).
    static void SetResponder(Responder responder);
};

} // namespace tw
