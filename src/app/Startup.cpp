// The start-up sequence of the main window, in its fixed order.
#include "app/IniFile.h"
#include "app/MainWindow.h"
#include "app/Version.h"

#include "capture/IntegerText.h"
#include "capture/PumpMap.h"
#include "store/Failure.h"
#include "ui/Dialogs.h"
#include "ui/ErrorReport.h"

#include <QPlainTextEdit>
#include <QSystemTrayIcon>

namespace tw {

namespace {

const QString kBombas = QStringLiteral("Bombas");
const QString kMysql = QStringLiteral("Mysql");

} // namespace

bool TfrmTankWarden::FormCreate() {
    // 1-2: error counter and icon are set up by the constructor; 3: the tray icon.
    nid->show();
    // 4
    const QStringList versions = LerVersao(deps_.executablePath);
    setWindowTitle(QStringLiteral("TankWarden by Quorix versão : ") +
                   (versions.isEmpty() ? QString() : versions.first()));
    try {
        // 5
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

        // 6
        if (viaserial == QLatin1String("S")) {
            const qint32 port = StrToInt(serial);
            conectado = deps_.module && deps_.module->InicializaSerial(port);
        } else {
            conectado = deps_.module && deps_.module->InicializaSocket(socket.toLocal8Bit());
        }
        if (!conectado) {
            if (!deps_.module) {
                qWarning("tankwarden: %s", qUtf8Printable(deps_.moduleError));
            }
            Dialogs::Message(QStringLiteral("Modulo de automação não encontrado!"));
            return false;
        }

        // 7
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

        // 8
        bombas = CarregarBombas(ZConnection1, posto_real, posto_aux);
    } catch (const std::exception &failure) {
        // Start-up stops here; the window and the menu stay, without polling.
        ShowErrorReport(failure);
        return true;
    }

    // 10: the first cycle arms the timer.
    cycle_ = std::make_unique<PollCycle>(*deps_.module, ZConnection1, *this,
                                         CycleSettings{posto_real, posto_aux, limpar_memo}, bombas,
                                         deps_.clock);
    Timer1Timer();
    return true;
}

} // namespace tw
