// The start-up sequence of the main window, in its fixed order.
#include "app/IniFile.h"
#include "app/MainWindow.h"
#include "app/SettingsReading.h"
#include "app/StartupCauses.h"
#include "app/Version.h"

#include "capture/IntegerText.h"
#include "capture/PumpMap.h"
#include "store/ErrorFile.h"
#include "store/Failure.h"
#include "ui/Dialogs.h"
#include "ui/ErrorReport.h"

#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace tw {

namespace {

const QString kBombas = QStringLiteral("Bombas");
const QString kDiario = QStringLiteral("Diario");

// While waiting for a station that is still booting, the link and the database are tried
// again this often.
constexpr int kWaitRetryMs = 2000;

} // namespace

bool TfrmTankWarden::FormCreate() {
    // The error counter and the icon are set up by the constructor.
    nid->show();
    const QStringList versions = LerVersao(deps_.executablePath);
    setWindowTitle(QStringLiteral("TankWarden by Quorix versão : ") +
                   (versions.isEmpty() ? QString() : versions.first()));
    waitUntil_ = QDeadlineTimer(std::max(0, deps_.waitSeconds) * 1000);
    try {
        // Settings, read once.
        const IniFile ini(deps_.settingsPath);
        posto_real = ini.ReadInteger(kBombas, QStringLiteral("Empresa"), 0);
        posto_aux = ini.ReadInteger(kBombas, QStringLiteral("Auxiliar"), 0);
        viaserial = ini.ReadString(kBombas, QStringLiteral("ViaSerial"), QStringLiteral("N"));
        const QString serial =
            ini.ReadString(kBombas, QStringLiteral("Serial"), QStringLiteral("1"));
        const QString socket =
            ini.ReadString(kBombas, QStringLiteral("Socket"), QStringLiteral("127.0.0.1"));
        limpar_memo = ini.ReadString(kBombas, QStringLiteral("LimparMemo"), QStringLiteral("S"));
        if (limpar_memo != QLatin1String("S")) {
            log_->SetCap(kMaxLogLines, kLogTrimChunk);
        }
        journalDays_ = std::max(1, ini.ReadInteger(kDiario, QStringLiteral("ManterDias"), 90));
        toleranceLitres_ = ReadToleranceLitres(ini);

        if (!openLink(serial, socket) || !openDatabase(ini)) {
            return false;
        }
        bombas = CarregarBombas(ZConnection1, posto_real, posto_aux);
        warnWhenNoPumps();
    } catch (const std::exception &failure) {
        // Start-up stops here; the window and the menu stay, without polling, and the panel
        // and the tray say why.
        stoppedReason_ = FailureMessage(failure);
        showStatus();
        ShowErrorReport(failure);
        return true;
    }

    // The first cycle runs at once on the capture thread and arms the poll timer.
    startPolling();
    return true;
}

bool TfrmTankWarden::openLink(const QString &serial, const QString &socket) {
    const bool serialLink = viaserial == QLatin1String("S");
    // A Serial text that is no number stops start-up before any link is tried.
    const qint32 port = serialLink ? StrToInt(serial) : 0;
    const auto attempt = [&] {
        return module_ && (serialLink ? module_->InicializaSerial(port)
                                      : module_->InicializaSocket(socket.toLocal8Bit()));
    };
    conectado = attempt();
    while (!conectado && module_ && waitForStation(QStringLiteral("o concentrador"))) {
        conectado = attempt();
    }
    if (conectado || shuttingDown_) {
        return conectado;
    }
    const QString cause =
        module_
            ? LinkCause(serialLink, serialLink ? QString::number(port) : socket, deps_.modulePath)
            : ModuleLoadCause(deps_.modulePath, deps_.moduleError);
    failStartup(QStringLiteral("Modulo de automação não encontrado!"),
                cause + QLatin1Char(' ') + SettingsCause(deps_.settingsPath));
    return false;
}

bool TfrmTankWarden::openDatabase(const IniFile &ini) {
    const ConnectionSettings db = ReadDatabaseSettings(ini);
    ZConnection1.SetSettings(db);
    QString answer;
    while (true) {
        try {
            ZConnection1.Connect();
            break;
        } catch (const EZSQLException &failure) {
            answer = failure.message();
            // A server still starting refuses connections; a wrong password never heals.
            if (!failure.connectionLost() || !waitForStation(QStringLiteral("o banco de dados"))) {
                break;
            }
        }
    }
    if (ZConnection1.Connected() || shuttingDown_) {
        return ZConnection1.Connected();
    }
    failStartup(QStringLiteral("Aplicativo sem acesso ao MySQL!"),
                DatabaseCause(db, answer) + QLatin1Char(' ') + SettingsCause(deps_.settingsPath));
    return false;
}

bool TfrmTankWarden::waitForStation(const QString &what) {
    if (shuttingDown_ || waitUntil_.hasExpired()) {
        return false;
    }
    const qint64 left = waitUntil_.remainingTime();
    const QString waiting =
        QStringLiteral("Aguardando %1 (até %2 s)…").arg(what).arg((left + 999) / 1000);
    nid->setToolTip(QStringLiteral("Quorix\n") + waiting);
    Label2->setText(waiting);
    QEventLoop pause;
    QTimer::singleShot(int(std::min<qint64>(kWaitRetryMs, left)), &pause, &QEventLoop::quit);
    pause.exec();
    nid->setToolTip(QStringLiteral("Quorix"));
    Label2->clear();
    return !shuttingDown_;
}

void TfrmTankWarden::failStartup(const QString &box, const QString &cause) {
    // A program started from the menu or at log-in has no terminal: the error file keeps it.
    const QString line = box + QLatin1Char(' ') + cause;
    std::fprintf(stderr, "tankwarden: %s\n", qUtf8Printable(line));
    try {
        GravarArquivo(line);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "tankwarden: %s\n", failure.what());
    }
    Dialogs::Message(box, kAppTitle, Dialogs::Icon::None, cause);
}

void TfrmTankWarden::warnWhenNoPumps() {
    // A map of one entry: neither station has an active pump above 0.
    if (bombas.size() > 1) {
        return;
    }
    // Not a box: an unattended start must not wait for someone to close it.
    startupWarning_ =
        QStringLiteral("Nenhuma bomba ativa em cad_bomba para as origens %1 e %2 (Empresa e "
                       "Auxiliar na configuração): todo abastecimento falhará com \"fora do mapa "
                       "de bombas\".")
            .arg(posto_real)
            .arg(posto_aux);
    try {
        GravarArquivo(startupWarning_);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "tankwarden: %s\n", failure.what());
    }
}

} // namespace tw
