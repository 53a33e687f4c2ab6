// The start-up sequence of the main window, in its fixed order.
#include "app/IniFile.h"
#include "app/MainWindow.h"
#include "app/Version.h"

#include "capture/IntegerText.h"
#include "capture/PumpMap.h"
#include "store/ErrorFile.h"
#include "store/Failure.h"
#include "ui/Dialogs.h"
#include "ui/ErrorReport.h"

#include <QPlainTextEdit>
#include <QSystemTrayIcon>

namespace tw {

namespace {

const QString kBombas = QStringLiteral("Bombas");
const QString kMysql = QStringLiteral("Mysql");
const QString kDiario = QStringLiteral("Diario");

} // namespace

bool TfrmTankWarden::FormCreate() {
    // The error counter and the icon are set up by the constructor.
    nid->show();
    const QStringList versions = LerVersao(deps_.executablePath);
    setWindowTitle(QStringLiteral("TankWarden by Quorix versão : ") +
                   (versions.isEmpty() ? QString() : versions.first()));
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

        // The concentrator link.
        if (viaserial == QLatin1String("S")) {
            const qint32 port = StrToInt(serial);
            conectado = module_ && module_->InicializaSerial(port);
        } else {
            conectado = module_ && module_->InicializaSocket(socket.toLocal8Bit());
        }
        if (!conectado) {
            if (!module_) {
                qWarning("tankwarden: %s", qUtf8Printable(deps_.moduleError));
            }
            Dialogs::Message(QStringLiteral("Modulo de automação não encontrado!"));
            return false;
        }

        // The database.
        ConnectionSettings db;
        db.host = ini.ReadString(kMysql, QStringLiteral("Host"), QStringLiteral("localhost"));
        db.database = ini.ReadString(kMysql, QStringLiteral("Database"), QString());
        db.port = ini.ReadInteger(kMysql, QStringLiteral("Port"), 3306);
        db.user = ini.ReadString(kMysql, QStringLiteral("User"), QStringLiteral("reravozuv"));
        db.password =
            ini.ReadString(kMysql, QStringLiteral("Password"), QStringLiteral("k7254p39"));
        ZConnection1.SetSettings(db);
        try {
            ZConnection1.Connect();
        } catch (const Failure &failure) {
            qWarning("tankwarden: %s", qUtf8Printable(failure.message()));
        }
        if (!ZConnection1.Connected()) {
            Dialogs::Message(QStringLiteral("Aplicativo sem acesso ao MySQL!"));
            return false;
        }

        // The pump map of both stations.
        bombas = CarregarBombas(ZConnection1, posto_real, posto_aux);
    } catch (const std::exception &failure) {
        // Start-up stops here; the window and the menu stay, without polling, and the panel
        // says why.
        stoppedReason_ = FailureMessage(failure);
        showStatus();
        ShowErrorReport(failure);
        return true;
    }

    // The first cycle runs at once on the capture thread and arms the poll timer.
    startPolling();
    return true;
}

} // namespace tw
