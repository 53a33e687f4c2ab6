// Qt's own texts follow the regional setting once the program has loaded Qt's translations:
// the confirmation box's buttons, the log view's context menu, the progress dialog's Cancel.
#include "ui/Dialogs.h"
#include "ui/QtTranslations.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// The texts each regional setting must show, mnemonics left out.
struct Texts {
    bool translated;
    QString yes;
    QString no;
    QStringList menu;
    QString cancel;
};

const std::map<QString, Texts> kExpected = {
    {"en_US", {false, "Yes", "No", {"Copy", "Select All"}, "Cancel"}},
    {"pt_BR", {true, "Sim", "Não", {"Copiar", "Selecionar tudo"}, "Cancelar"}},
};

// A button's or an action's text as the operator reads it: no mnemonic, no shortcut.
QString Shown(QString text) {
    return text.remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
}

class QtTranslations : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installed = tw::InstallQtTranslations(*qApp); }

    // a regional setting without texts here throws, which fails the test
    static const Texts &Expected() { return kExpected.at(QLocale::system().name()); }

    static inline bool installed = false;
};

TEST_F(QtTranslations, TheConfirmationBoxAsksWithYesAndNoOfTheLocale) {
    EXPECT_EQ(installed, Expected().translated);
    tw::Dialogs::SetResponder(nullptr);
    QStringList buttons;
    QString defaultButton;
    // answers the real box from inside its loop; gives up after a few seconds
    QTimer answer;
    const QDeadlineTimer deadline(5000);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box && !deadline.hasExpired()) {
            return;
        }
        answer.stop();
        if (!box) {
            return;
        }
        for (QAbstractButton *button : box->buttons()) {
            buttons.append(Shown(button->text()));
        }
        defaultButton = Shown(box->defaultButton()->text());
        box->button(QMessageBox::No)->click();
    });
    answer.start(20);

    const int answered =
        tw::Dialogs::Confirmar(QStringLiteral("Você quer realmente sair do modulo de leitura?"));

    buttons.sort();
    QStringList expected{Expected().yes, Expected().no};
    expected.sort();
    EXPECT_EQ(buttons, expected);
    EXPECT_EQ(defaultButton, Expected().no);
    EXPECT_EQ(answered, tw::Dialogs::No);
}

TEST_F(QtTranslations, TheLogViewsMenuAndTheProgressDialogSpeakTheLocale) {
    EXPECT_EQ(installed, Expected().translated);
    QPlainTextEdit view;
    view.setReadOnly(true);
    view.setPlainText(QStringLiteral("fill"));
    const std::unique_ptr<QMenu> menu(view.createStandardContextMenu());
    QStringList items;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator()) {
            items.append(Shown(action->text()));
        }
    }
    EXPECT_EQ(items, Expected().menu);

    QProgressDialog progress;
    const auto *cancel = progress.findChild<QPushButton *>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(Shown(cancel->text()), Expected().cancel);
}

} // namespace
