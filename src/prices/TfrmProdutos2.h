#pragma once

#include "automation/Module.h"
#include "store/Connection.h"
#include "store/Query.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QPushButton;
class QTableView;
class QWidget;

namespace tw {

class PriceListModel;

// What the price window uses of the main window. The references must outlive the window.
struct PriceWindowHost {
    Connection &db;
    Module &module;
    qint32 posto_real;
    qint32 posto_aux;
    std::function<void(const QString &)> appendLog; // one line into the main window's log view
};

// The price update window: lists the products that the two stations' pumps sell, lets the
// operator mark some, and sends their database prices to every pump that sells them.
// Shown modally; showing builds the list anew.
class TfrmProdutos2 : public QDialog {
    Q_OBJECT
public:
    TfrmProdutos2(PriceWindowHost host, QWidget *parent = nullptr);
    ~TfrmProdutos2() override;

    PriceListModel &model() const { return *model_; }
    QTableView *grid() const { return DBGrid1; }
    QPushButton *sendButton() const { return Button1; }
    QPushButton *closeButton() const { return Button2; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void Button1Click();
    void Button2Click();
    void DBGrid1CellClick(const QModelIndex &cell);
    // Runs an event handler; a failure it raises ends in the standard error report.
    void guarded(const std::function<void()> &handler);

    PriceWindowHost host_;
    QWidget *Panel1 = nullptr;
    QWidget *Panel2 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    PriceListModel *model_ = nullptr;
    std::unique_ptr<Query> ZQuery1; // the list's query, alive as long as the window
};

} // namespace tw
