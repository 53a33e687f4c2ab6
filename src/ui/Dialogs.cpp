/*
 * Shows message boxes. When a responder is set, it instead receives what would have been shown,
 * and its answer is used.
 */
#include "ui/Dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace tw {

namespace {

Dialogs::Responder &responder() {
    // A function-local static, so SetResponder works whenever it is first called.
    static Dialogs::Responder r;
    return r;
}

QMessageBox::Icon toQt(Dialogs::Icon icon) {
    switch (icon) {
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    case Dialogs::Icon::Error:
        return QMessageBox::Critical;
    case Dialogs::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void Dialogs::SetResponder(Responder r) {
    responder() = std::move(r);
}

void Dialogs::Message(const QString &text, const QString &title, Icon icon,
                      const QString &informative) {
    if (responder()) {
        // The responder's answer is ignored for a plain message.
        responder()(Shown{icon, title, text, informative});
        return;
    }
    QMessageBox box(toQt(icon), title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setInformativeText(informative);
    box.exec();
}

int Dialogs::Confirmar(const QString &text) {
    const QString title = QStringLiteral("Atenção");
    if (responder()) {
        // Any answer other than Yes counts as No.
        return responder()(Shown{Icon::Question, title, text, {}}) == Yes ? Yes : No;
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    // No is the default, so pressing Enter answers No.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Yes : No;
}

} // namespace tw
