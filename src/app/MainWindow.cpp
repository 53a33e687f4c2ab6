#include "app/MainWindow.h"

#include "prices/TfrmProdutos2.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

// The icon lives in a static library, whose resources must be registered by hand.
static void initResources() {
    Q_INIT_RESOURCE(resources);
}

namespace tw {

namespace {

constexpr int kPollIntervalMs = 500;

} // namespace

TfrmTankWarden::TfrmTankWarden(MainWindowDeps deps, QWidget *parent)
    : QWidget(parent)
    , deps_(std::move(deps)) {
    initResources();
    setWindowIcon(QIcon(QStringLiteral(":/tankwarden/icon.png")));
    Timer1 = new QTimer(this);
    Timer1->setInterval(kPollIntervalMs);
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, &TfrmTankWarden::Timer1Timer);
    buildLayout();
    buildMenuAndTray();
}

TfrmTankWarden::~TfrmTankWarden() = default;

void TfrmTankWarden::buildLayout() {
    resize(510, 379);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    // An undo history of months of fills would grow without bound.
    Memo1->setUndoRedoEnabled(false);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WordWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log_ = std::make_unique<LogView>(*Memo1);
    auto *memoHolder = new QVBoxLayout;
    memoHolder->setContentsMargins(3, 3, 3, 3);
    memoHolder->addWidget(Memo1);
    layout->addLayout(memoHolder, 1);

    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFixedHeight(41);
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(3, 3, 3, 3);
    Label1 = new QLabel(QStringLiteral("Erros: 0"), Panel1);
    panelLayout->addWidget(Label1);
    layout->addWidget(Panel1);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TfrmTankWarden::buildMenuAndTray() {
    PopupMenu1 = new QMenu(this);
    Alterapreos1 = PopupMenu1->addAction(QStringLiteral("Atualiza preços"));
    Acertarhorario1 = PopupMenu1->addAction(QStringLiteral("Atualiza horário"));
    N1 = PopupMenu1->addSeparator();
    Mostrar1 = PopupMenu1->addAction(QStringLiteral("Mostrar"));
    Sair1 = PopupMenu1->addAction(QStringLiteral("Sair"));
    connect(Alterapreos1, &QAction::triggered, this, &TfrmTankWarden::Alterapreos1Click);
    connect(Acertarhorario1, &QAction::triggered, this, &TfrmTankWarden::Acertarhorario1Click);
    connect(Mostrar1, &QAction::triggered, this, &TfrmTankWarden::Mostrar1Click);
    connect(Sair1, &QAction::triggered, this, &TfrmTankWarden::Sair1Click);

    nid = new QSystemTrayIcon(windowIcon(), this);
    nid->setToolTip(QStringLiteral("Quorix"));
    connect(nid, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { TrayIconMessage(reason); });
}

void TfrmTankWarden::TrayIconMessage(int reason) {
    // Only the right button opens the menu; no click on the icon shows the window.
    if (reason == QSystemTrayIcon::Context) {
        PopupMenu1->popup(QCursor::pos());
    }
}

void TfrmTankWarden::contextMenuEvent(QContextMenuEvent *event) {
    // The log view keeps its own text menu; the rest of the window opens ours.
    PopupMenu1->popup(event->globalPos());
    event->accept();
}

void TfrmTankWarden::closeEvent(QCloseEvent *event) {
    event->ignore();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
        nid->show();
    } else {
        // With no tray to come back from, hiding would lose the window.
        showMinimized();
    }
}

void TfrmTankWarden::Mostrar1Click() {
    showNormal();
    raise();
    activateWindow();
    nid->hide();
}

void TfrmTankWarden::Acertarhorario1Click() {
    const bool ok = deps_.module && deps_.module->C_SetClock(QByteArrayLiteral("AUTO"));
    addLogLine(ok ? QStringLiteral("Sucesso") : QStringLiteral("Falha!"));
}

void TfrmTankWarden::Alterapreos1Click() {
    Timer1->stop();
    if (deps_.module) {
        PriceWindowHost host{ZConnection1, *deps_.module, posto_real, posto_aux,
                             [this](const QString &line) { addLogLine(line); }};
        TfrmProdutos2 frmProdutos2(host, this);
        frmProdutos2.exec();
    }
    Timer1->start();
}

void TfrmTankWarden::Sair1Click() {
    if (Dialogs::Confirmar(QStringLiteral(
            "Você quer realmente sair do modulo de leitura de bombas?")) != Dialogs::Yes) {
        return;
    }
    Shutdown();
}

void TfrmTankWarden::Shutdown() {
    Timer1->stop();
    if (deps_.module) {
        if (viaserial == QLatin1String("S")) {
            deps_.module->FechaSerial();
        } else {
            deps_.module->FechaSocket();
        }
    }
    ZConnection1.Disconnect();
    nid->hide();
    QCoreApplication::processEvents();
    // exit(), not quit(): a quit request is refused by a window that refuses to close, as
    // this one does to stay in the tray.
    QCoreApplication::exit(0);
}

void TfrmTankWarden::Timer1Timer() {
    Timer1->stop();
    try {
        if (cycle_) {
            cycle_->Timer1Timer();
        }
    } catch (const std::exception &failure) {
        // The failure handling itself failed (the error file cannot be written, say):
        // polling goes on, and the operator's terminal gets the reason.
        qWarning("tankwarden: a failure could not be filed: %s", failure.what());
    }
    log_->Flush();
    Timer1->start();
}

void TfrmTankWarden::ClearLog() {
    log_->Clear();
}

void TfrmTankWarden::AppendLog(const QString &line) {
    log_->Add(line);
}

void TfrmTankWarden::addLogLine(const QString &line) {
    log_->Add(line);
    log_->Flush();
}

void TfrmTankWarden::ShowErrorCount(qint32 count) {
    Label1->setText(QStringLiteral("Erros : ") + QString::number(count));
}

} // namespace tw
