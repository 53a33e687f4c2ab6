#pragma once

#include "TestDb.h"
#include "app/MainWindow.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace twbench {

// A database holding the schema and the demo station pair (pumps 1-8 on nozzles "01"-"08",
// today's cash days), on the server named by TW_DB_ENV or on a throwaway server of the run's
// own, stopped again when this object goes (also when the run fails).
class StationDatabase {
public:
    StationDatabase();
    twtest::TestDb &Db() { return *db_; }
    const twtest::ServerInfo &Server() const { return db_->Server(); }
    tw::ConnectionSettings Settings() const { return db_->Settings(); }
    // On the run's own server: leaves the flushing of each commit to the operating system, so
    // that disk latency on a shared machine, milliseconds that vary far more than the program's
    // own work, stays out of the figures. False (and nothing changed) on a given server.
    bool RelaxFlushing();

private:
    std::optional<twtest::ScratchServer> own_;
    std::unique_ptr<twtest::TestDb> db_;
};

// The main window started as the program starts it: a settings file, the module, FormCreate.
// The working folder moves to a folder of its own, so an error file lands there.
class StationWindow {
public:
    StationWindow(tw::Module &module, const tw::ConnectionSettings &db, const QByteArray &socket,
                  const QString &limparMemo);
    ~StationWindow();
    StationWindow(const StationWindow &) = delete;
    StationWindow &operator=(const StationWindow &) = delete;

    tw::TfrmTankWarden &Window() { return *window_; }
    // Throws when a cycle failed, with the error file's text.
    void CheckNoFailures() const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<tw::TfrmTankWarden> window_;
};

} // namespace twbench
