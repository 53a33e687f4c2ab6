/*
 * Builds the price window's widgets in code and connects them. A new showing centres the window
 * and runs FormShow, which rebuilds the list on ZQuery1 and loads it into the model. Clicks on
 * grid cells toggle marks, and "Enviar Precos" sends the marked products' prices with SendPrices,
 * then shows the closing message. Every handler runs inside guarded, so an exception ends in the
 * standard error report rather than propagating into the event loop. ZQuery1 stays open after a
 * good showing, and the send checks that it is still active.
 */
#include "prices/TfrmProdutos2.h"

#include "prices/CheckBoxDelegate.h"
#include "prices/PriceList.h"
#include "prices/PriceListModel.h"
#include "prices/PriceSend.h"
#include "prices/SendProgressDialog.h"
#include "store/Failure.h"
#include "ui/Dialogs.h"
#include "ui/ErrorReport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace tw {

namespace {

// Shown instead of the closing message when the send found no pumps at all.
const QString kNoPumps = QStringLiteral("Nenhuma bomba encontrada com os produtos selecionados.");

QPushButton *makeButton(const QString &caption, QWidget *parent) {
    auto *button = new QPushButton(caption, parent);
    button->setFixedSize(75, 33);
    // With auto-default off, Enter presses neither button.
    button->setAutoDefault(false);
    return button;
}

void setUpGrid(QTableView *grid) {
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited; marks change only through row clicks.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setShowGrid(true);
    grid->setSortingEnabled(false);
    // the selected row stays visible when the grid loses the focus
    QPalette palette = grid->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setBrush(QPalette::Inactive, role, palette.brush(QPalette::Active, role));
    }
    grid->setPalette(palette);

    QHeaderView *titles = grid->horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    grid->verticalHeader()->setSectionsClickable(true);
}

} // namespace

TfrmProdutos2::TfrmProdutos2(PriceWindowHost host, QWidget *parent)
    : QDialog(parent)
    , host_(std::move(host))
    , ZQuery1(std::make_unique<Query>(host_.db)) {
    setWindowTitle(QStringLiteral("Produtos"));
    resize(585, 429);

    Panel2 = new QWidget(this);
    DBGrid1 = new QTableView(Panel2);
    model_ = new PriceListModel(this);
    DBGrid1->setModel(model_);
    // Parented to the grid, so the delegate is destroyed with it.
    DBGrid1->setItemDelegate(new CheckBoxDelegate(PriceListModel::Status, DBGrid1));
    setUpGrid(DBGrid1);
    DBGrid1->setColumnWidth(PriceListModel::Produto, 50);
    DBGrid1->setColumnWidth(PriceListModel::Descricao, 340);
    DBGrid1->setColumnWidth(PriceListModel::Preco, 80);
    auto *gridLayout = new QVBoxLayout(Panel2);
    gridLayout->setContentsMargins(3, 3, 3, 3);
    gridLayout->addWidget(DBGrid1);

    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(41);
    Button1 = makeButton(QStringLiteral("Enviar Precos"), Panel1);
    Button2 = makeButton(QStringLiteral("Sair"), Panel1);
    auto *buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(Button2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel2);
    layout->addWidget(Panel1);

    // The buttons' handlers, like the grid's, go through guarded.
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    // QAbstractItemView::clicked comes for the left button on a data cell only
    connect(DBGrid1, &QTableView::clicked, this,
            [this](const QModelIndex &cell) { guarded([&] { DBGrid1CellClick(cell); }); });
}

TfrmProdutos2::~TfrmProdutos2() = default;

void TfrmProdutos2::guarded(const std::function<void()> &handler) {
    try {
        handler();
    } catch (const std::exception &failure) {
        ShowErrorReport(failure);
    }
}

void TfrmProdutos2::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) {
        return; // restored by the window system, not a new showing
    }
    // Each new showing centres the window on its own screen's available area; screen() may be
    // null.
    if (const QScreen *desktop = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(desktop->availableGeometry().center());
        move(frame.topLeft());
    }
    // Runs after the base class has shown the window and after centring.
    guarded([this] { FormShow(); });
}

void TfrmProdutos2::FormShow() {
    // Emptied first, so a failed rebuild leaves an empty grid rather than the rows of the previous
    // showing.
    model_->setRows({});
    try {
        PrepareList(*ZQuery1, host_.posto_real, host_.posto_aux);
        model_->setRows(ReadList(*ZQuery1));
    } catch (...) {
        ZQuery1->Close(); // a list that failed stays closed: a send refuses it
        throw;
    }
}

void TfrmProdutos2::DBGrid1CellClick(const QModelIndex &cell) {
    // An invalid index is ignored; a valid one toggles its row's mark, whichever column was
    // clicked.
    if (cell.isValid()) {
        model_->toggle(cell.row());
    }
}

void TfrmProdutos2::Button1Click() {
    // The query is closed only after a failed showing; the exception thrown here reaches the error
    // report through guarded.
    if (!ZQuery1->Active()) {
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    }
    const std::vector<qint32> produtos = model_->markedProducts();
    // reading the marks walks the list; the last row ends current
    if (const int rows = model_->rowCount(); rows > 0) {
        DBGrid1->setCurrentIndex(model_->index(rows - 1, PriceListModel::Status));
    }
    // One dialog object per send. std::ref makes SendPrices call this object, with its own clock
    // and dialog, since the class cannot be copied.
    SendProgressDialog progress(this);
    const SendReport report =
        SendPrices(host_.db, host_.module, {host_.posto_real, host_.posto_aux, produtos},
                   host_.appendLog, std::ref(progress));
    // NoPumps covers both an empty mark list and a pump query that found no rows.
    Dialogs::Message(report.NoPumps() ? kNoPumps : ClosingMessage(report));
}

void TfrmProdutos2::Button2Click() {
    // Closing works as a rejection of the modal dialog.
    reject();
}

} // namespace tw
