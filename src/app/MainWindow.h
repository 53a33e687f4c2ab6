#pragma once

#include "app/LogView.h"
#include "automation/Module.h"
#include "capture/CycleView.h"
#include "capture/PollCycle.h"
#include "store/Connection.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSystemTrayIcon;
class QTimer;
class QFrame;

namespace tw {

// Without clearing, the log view keeps about this many recent lines, so months of running
// stay small; it trims a chunk at a time.
inline constexpr int kMaxLogLines = 100000;
inline constexpr int kLogTrimChunk = 5000;

// What the main window gets from the program entry.
struct MainWindowDeps {
    Module *module = nullptr; // null: the module could not be loaded
    QString moduleError;      // why, for the log
    QString settingsPath;
    QString executablePath; // whose version the caption shows
    PollCycle::Clock clock = &QDateTime::currentDateTime;
};

// The main window: log view, error counter, poll timer, tray icon and menu, and the one
// database connection. It wires the parts together; the work is done in capture and prices.
class TfrmTankWarden : public QWidget, public CycleView {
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
    // the database closed, the icon removed.
    void Shutdown();

    void Timer1Timer();

    // CycleView
    void ClearLog() override;
    void AppendLog(const QString &line) override;
    void ShowErrorCount(qint32 errosTry) override;
    LogView &Log() { return *log_; }
    const LogView &Log() const { return *log_; }

    // Components and fields others read.
    QMenu *PopupMenu1 = nullptr;
    QAction *Alterapreos1 = nullptr;
    QAction *Acertarhorario1 = nullptr;
    QAction *N1 = nullptr;
    QAction *Mostrar1 = nullptr;
    QAction *Sair1 = nullptr;
    QTimer *Timer1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QSystemTrayIcon *nid = nullptr;
    Connection ZConnection1;
    std::vector<qint32> bombas;
    QString viaserial;
    bool conectado = false;
    QString limpar_memo;
    qint32 posto_real = 0;
    qint32 posto_aux = 0;

    qint32 errosTry() const { return cycle_ ? cycle_->errosTry() : 0; }
    PollCycle *Cycle() const { return cycle_.get(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void buildLayout();
    void buildMenuAndTray();
    void TrayIconMessage(int reason);
    // A line shown at once, outside a poll cycle.
    void addLogLine(const QString &line);

    MainWindowDeps deps_;
    std::unique_ptr<LogView> log_;
    std::unique_ptr<PollCycle> cycle_;
};

} // namespace tw
