#include "prices/SendProgressDialog.h"

#include "ui/AppTitle.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace tw {

SendProgressDialog::SendProgressDialog(QWidget *parent)
    : parent_(parent) {
    clock_.start();
}

SendProgressDialog::~SendProgressDialog() = default;

bool SendProgressDialog::operator()(int done, int pumps) {
    if (!dialog_) {
        if (clock_.elapsed() < kShowAfterMs) {
            return true;
        }
        open(pumps);
    }
    dialog_->setValue(done);
    // paints the dialog and takes the operator's Cancel; the dialog keeps other input out
    QCoreApplication::processEvents();
    return !dialog_->wasCanceled();
}

void SendProgressDialog::open(int pumps) {
    // Cancel's text stays Qt's own, so it follows the locale like the other buttons
    dialog_ = std::make_unique<QProgressDialog>(parent_);
    dialog_->setWindowTitle(kAppTitle);
    dialog_->setLabelText(QStringLiteral("Enviando os preços às bombas..."));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    dialog_->setRange(0, pumps);
    dialog_->show();
}

} // namespace tw
