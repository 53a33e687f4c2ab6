#pragma once

#include "app/LogView.h"
#include "automation/Module.h"
#include "automation/SerializedModule.h"
#include "capture/CaptureThread.h"
#include "store/Connection.h"

#include <QDeadlineTimer>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSystemTrayIcon;
class QFrame;

namespace tw {

class IniFile;

// Without clearing, the log view keeps about this many recent lines, so months of running
// stay small; it trims a chunk at a time.
inline constexpr int kMaxLogLines = 100000;
inline constexpr int kLogTrimChunk = 5000;

// What the main window gets from the program entry.
struct MainWindowDeps {
    Module *module = nullptr; // null: the module could not be loaded
    QString modulePath;       // the module file tried
    QString moduleError;      // why it could not be loaded
    QString settingsPath;
    QString executablePath; // whose version the caption shows
    PollCycle::Clock clock = &QDateTime::currentDateTime;
    // How long start-up waits for a concentrator and a database that do not answer yet.
    int waitSeconds = 0;
    // Called when shutting down finds the capture thread stuck in a module call; ends the
    // process at once by default.
    std::function<void()> endWhenStuck;
};

// The main window: log view, error counter and capture state, tray icon and menu. It wires the
// parts together; polling runs on the capture thread, prices in the price window.
class TfrmTankWarden : public QWidget {
public:
    explicit TfrmTankWarden(MainWindowDeps deps, QWidget *parent = nullptr);
    ~TfrmTankWarden() override;

    // The start-up sequence. False when the program must end (module link or database
    // missing, after telling the operator).
    bool FormCreate();

    // Menu commands.
    void Alterapreos1Click();
    void Acertarhorario1Click();
    void Mostrar1Click();
    void Sair1Click();
    // Ends the program as "Sair" does once confirmed: polling off, the concentrator link and
    // the database closed, the icon removed. Ends even while a statement hangs.
    void Shutdown();

    // Whether the capture thread polls the module.
    bool Polling() const { return capture_ && capture_->Polling(); }
    qint32 errosTry() const { return status_.errosTry; }
    const CaptureStatus &Status() const { return status_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend struct MainWindowInside; // tests reach the components through it

    bool openLink(const QString &serial, const QString &socket);
    bool openDatabase(const IniFile &ini);
    // Pauses start-up for the next try while time is left; false when it is up or the program
    // is ending.
    bool waitForStation(const QString &what);
    // The box of a checked start-up failure, with its cause beneath, on stderr and filed.
    void failStartup(const QString &box, const QString &cause);
    void warnWhenNoPumps();
    void buildLayout();
    void buildMenuAndTray();
    void TrayIconMessage(int reason);
    // Creates the capture thread and starts polling; false when there is no module to poll.
    bool startPolling();
    void applyReport(const CaptureReport &report);
    void showStatus();
    // A line shown at once, outside a poll cycle.
    void addLogLine(const QString &line);
    void closeLinks();

    MainWindowDeps deps_;
    std::unique_ptr<SerializedModule> module_;
    std::unique_ptr<LogView> log_;
    std::unique_ptr<CaptureThread> capture_;
    CaptureStatus status_;
    QString stoppedReason_;  // why start-up stopped before polling
    QString startupWarning_; // what start-up found wrong without stopping
    QDeadlineTimer waitUntil_;
    bool shuttingDown_ = false;
    QIcon runningIcon_;
    QIcon stoppedIcon_;
    QString lastBalloon_;

    QMenu *PopupMenu1 = nullptr;
    QAction *Alterapreos1 = nullptr;
    QAction *Acertarhorario1 = nullptr;
    QAction *N1 = nullptr;
    QAction *Mostrar1 = nullptr;
    QAction *Sair1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr; // what capture is doing: backlog, database, journal
    QSystemTrayIcon *nid = nullptr;
    Connection ZConnection1;
    std::vector<qint32> bombas;
    QString viaserial;
    bool conectado = false;
    QString limpar_memo;
    qint32 posto_real = 0;
    qint32 posto_aux = 0;
    int journalDays_ = 90;
    double toleranceLitres_ = 0.01;
};

} // namespace tw
