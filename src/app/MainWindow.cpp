#include "app/MainWindow.h"

#include "prices/TfrmProdutos2.h"
#include "ui/AppTitle.h"
#include "ui/Dialogs.h"
#include "ui/ErrorReport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

// The icon lives in a static library, whose resources must be registered by hand.
static void initResources() {
    Q_INIT_RESOURCE(resources);
}

namespace tw {

namespace {

QString stamp(const QDateTime &when) {
    return QLocale::system().toString(when, QLocale::ShortFormat);
}

// The icon greyed out with a red bar: fills are not being captured.
QIcon stoppedLook(const QIcon &icon) {
    QImage image = icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    QPainter painter(&image);
    painter.fillRect(QRect(0, image.height() * 3 / 4, image.width(), image.height() / 4),
                     QColor(200, 0, 0));
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

TfrmTankWarden::TfrmTankWarden(MainWindowDeps deps, QWidget *parent)
    : QWidget(parent)
    , deps_(std::move(deps)) {
    initResources();
    runningIcon_ = QIcon(QStringLiteral(":/tankwarden/icon.png"));
    stoppedIcon_ = stoppedLook(runningIcon_);
    setWindowIcon(runningIcon_);
    if (deps_.module) {
        module_ = std::make_unique<SerializedModule>(*deps_.module);
    }
    buildLayout();
    buildMenuAndTray();
}

TfrmTankWarden::~TfrmTankWarden() {
    // The capture thread uses the connection and the pump map: it ends before they do.
    capture_.reset();
}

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
    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(3, 3, 3, 3);
    Label1 = new QLabel(QStringLiteral("Erros: 0"), Panel1);
    panelLayout->addWidget(Label1);
    Label2 = new QLabel(Panel1);
    Label2->setWordWrap(true);
    panelLayout->addWidget(Label2, 1);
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
    const auto show = [this](bool ok) {
        addLogLine(ok ? QStringLiteral("Sucesso") : QStringLiteral("Falha!"));
    };
    if (!module_) {
        show(false);
    } else if (capture_) {
        // The concentrator may answer late: the window does not wait for it.
        SerializedModule *module = module_.get();
        capture_->Run([module] { return module->C_SetClock(QByteArrayLiteral("AUTO")); }, show);
    } else {
        show(module_->C_SetClock(QByteArrayLiteral("AUTO")));
    }
}

void TfrmTankWarden::Alterapreos1Click() {
    if (capture_) {
        capture_->StopPolling();
    }
    if (module_) {
        // A connection of the window's own: the capture thread's may be busy or hung.
        Connection prices(ZConnection1.Settings());
        try {
            prices.Connect();
            PriceWindowHost host{prices, *module_, posto_real, posto_aux,
                                 [this](const QString &line) { addLogLine(line); }};
            TfrmProdutos2 frmProdutos2(host, this);
            frmProdutos2.exec();
        } catch (const std::exception &failure) {
            ShowErrorReport(failure);
        }
    }
    // Whatever happened inside, and also after a start-up that stopped early, polling
    // goes on from here.
    startPolling();
}

void TfrmTankWarden::Sair1Click() {
    if (Dialogs::Confirmar(QStringLiteral(
            "Você quer realmente sair do modulo de leitura de bombas?")) != Dialogs::Yes) {
        return;
    }
    Shutdown();
}

void TfrmTankWarden::closeLinks() {
    if (module_) {
        if (viaserial == QLatin1String("S")) {
            module_->FechaSerial();
        } else {
            module_->FechaSocket();
        }
    }
    ZConnection1.Disconnect();
}

void TfrmTankWarden::Shutdown() {
    shuttingDown_ = true;
    // A statement in flight is cancelled (its fill stays in the journal) and the links are
    // closed on the thread that uses them.
    constexpr int kStopWaitMs = 1500;
    if (capture_) {
        if (!capture_->Stop([this] { closeLinks(); }, kStopWaitMs)) {
            // A module call that never returns: every fill taken is in the journal, and the
            // concentrator serves an unacknowledged one again, so ending here loses nothing.
            std::fprintf(stderr, "tankwarden: the capture thread did not stop; ending now\n");
            std::fflush(stderr);
            if (deps_.endWhenStuck) {
                deps_.endWhenStuck();
                return;
            }
            std::_Exit(0);
        }
    } else {
        closeLinks();
    }
    nid->hide();
    QCoreApplication::processEvents();
    // exit(), not quit(): a quit request is refused by a window that refuses to close, as
    // this one does to stay in the tray.
    QCoreApplication::exit(0);
}

bool TfrmTankWarden::startPolling() {
    if (!module_) {
        return false;
    }
    if (!capture_) {
        CycleSettings settings{posto_real, posto_aux, limpar_memo, journalDays_, toleranceLitres_};
        const QString journalPath =
            QDir::current().absoluteFilePath(QLatin1String(Journal::kFileName));
        CaptureThread::Setup setup{*module_,
                                   ZConnection1,
                                   settings,
                                   bombas,
                                   [journalPath] { return std::make_unique<Journal>(journalPath); },
                                   deps_.clock,
                                   nullptr};
        capture_ = std::make_unique<CaptureThread>(
            std::move(setup), this, [this](const CaptureReport &report) { applyReport(report); });
    }
    stoppedReason_.clear();
    capture_->StartPolling();
    showStatus();
    return true;
}

void TfrmTankWarden::applyReport(const CaptureReport &report) {
    for (const CaptureReport::ViewStep &step : report.view) {
        switch (step.kind) {
        case CaptureReport::ViewStep::Kind::Clear:
            log_->Clear();
            break;
        case CaptureReport::ViewStep::Kind::Line:
            log_->Add(step.line);
            break;
        case CaptureReport::ViewStep::Kind::ErrorCount:
            Label1->setText(QStringLiteral("Erros : ") + QString::number(step.errosTry));
            break;
        }
    }
    log_->Flush();
    status_ = report.status;
    for (const CaptureEvent event : report.events) {
        lastBalloon_ = event == CaptureEvent::DatabaseLost
                           ? QStringLiteral("Sem acesso ao banco de dados. Os abastecimentos "
                                            "ficam no diário até ele voltar.")
                           : QStringLiteral("Conexão com o banco de dados restabelecida.");
        nid->showMessage(kAppTitle, lastBalloon_,
                         event == CaptureEvent::DatabaseLost ? QSystemTrayIcon::Warning
                                                             : QSystemTrayIcon::Information);
    }
    showStatus();
}

void TfrmTankWarden::showStatus() {
    QStringList parts;
    if (!stoppedReason_.isEmpty()) {
        parts << QStringLiteral("Abastecimentos não estão sendo capturados: ") + stoppedReason_;
    } else if (!Polling()) {
        parts << QStringLiteral("Abastecimentos não estão sendo capturados.");
    }
    if (!startupWarning_.isEmpty()) {
        parts << startupWarning_;
    }
    if (!status_.notTaking.isEmpty()) {
        parts << status_.notTaking;
    }
    if (status_.pending > 0) {
        parts << QStringLiteral("Aguardando gravação: %1").arg(status_.pending);
    }
    if (status_.gaps > 0) {
        parts << QStringLiteral("Lacunas no encerrante: %1").arg(status_.gaps);
    }
    if (status_.databaseLostSince.isValid()) {
        parts << QStringLiteral("Banco de dados inacessível desde ") +
                     stamp(status_.databaseLostSince);
    }
    if (!status_.errorFileProblem.isEmpty()) {
        parts << QStringLiteral("Arquivo de erros não gravado: ") + status_.errorFileProblem;
    }
    Label2->setText(parts.join(QStringLiteral(" · ")));
    const bool capturing = Polling() && status_.notTaking.isEmpty();
    nid->setIcon(capturing ? runningIcon_ : stoppedIcon_);
    nid->setToolTip(capturing
                        ? QStringLiteral("Quorix")
                        : QStringLiteral("Quorix\nAbastecimentos não estão sendo capturados"));
}

void TfrmTankWarden::addLogLine(const QString &line) {
    log_->Add(line);
    log_->Flush();
}

} // namespace tw
