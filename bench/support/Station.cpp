/*
 * Sets up what a station benchmark needs: a database loaded with the demo data, and the main
 * window started against it from a generated settings file. The database object uses either a
 * given server or one of its own, and only its own server may have its flushing relaxed. The
 * window object owns a temporary working folder for the run.
 */
#include "Station.h"

#include "ui/Dialogs.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <stdexcept>

namespace twbench {

StationDatabase::StationDatabase() {
    twtest::ServerInfo server;
    // A non-empty TW_DB_ENV names the server to use, as in child processes started by
    // RunSideProcess. Otherwise own_ starts a scratch server that lives as long as this object.
    if (const char *env = std::getenv("TW_DB_ENV"); env && *env) {
        server = twtest::ServerInfo::FromEnvFile(env);
    } else {
        own_.emplace();
        server = own_->Info();
    }
    db_ = std::make_unique<twtest::TestDb>(server);
    db_->Exec(twtest::ReadFile(twtest::SourceDir() + "/db/demo-data.sql"));
}

bool StationDatabase::RelaxFlushing() {
    if (!own_) {
        return false;
    }
    db_->Exec("SET GLOBAL innodb_flush_log_at_trx_commit=2");
    return true;
}

StationWindow::StationWindow(tw::Module &module, const tw::ConnectionSettings &db,
                             const QByteArray &socket, const QString &limparMemo) {
    if (!dir_.isValid() || !QDir::setCurrent(dir_.path())) {
        throw std::runtime_error("no temporary folder");
    }
    const QString ini = dir_.filePath(QStringLiteral("tankwarden.ini"));
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write the settings file");
    }
    // Fills %1 to %7 in order: socket and LimparMemo, then host, port, database, user and
    // password. Lines end in CR LF.
    file.write(QStringLiteral("[Bombas]\r\nEmpresa=1\r\nAuxiliar=2\r\nViaSerial=N\r\n"
                              "Socket=%1\r\nLimparMemo=%2\r\n"
                              "[Mysql]\r\nHost=%3\r\nPort=%4\r\nDatabase=%5\r\nUser=%6\r\n"
                              "Password=%7\r\n")
                   .arg(QString::fromLocal8Bit(socket), limparMemo, db.host)
                   .arg(db.port)
                   .arg(db.database, db.user, db.password)
                   .toLocal8Bit());
    file.close();

    QString shown;
    // Answers every dialog shown during start-up with Ok at once and keeps its text, so FormCreate
    // cannot block; any dialog counts as a failed start.
    tw::Dialogs::SetResponder([&shown](const tw::Dialogs::Shown &box) {
        shown += box.text + QLatin1Char('\n');
        return tw::Dialogs::Ok;
    });
    tw::MainWindowDeps deps;
    deps.module = &module;
    deps.settingsPath = ini;
    window_ = std::make_unique<tw::TfrmTankWarden>(deps);
    const bool started = window_->FormCreate();
    // Removes the responder before the checks, so later dialogs are not captured.
    tw::Dialogs::SetResponder(nullptr);
    if (!started || !shown.isEmpty() || !window_->Polling()) {
        throw std::runtime_error("start-up failed: " + shown.toStdString());
    }
    window_->show();
}

StationWindow::~StationWindow() {
    // Destroys the window first, while the working folder still exists.
    window_.reset();
    // out of the folder before it goes, so that processes started later have a working folder
    QDir::setCurrent(QDir::tempPath());
}

void StationWindow::CheckNoFailures() const {
    if (window_->errosTry() == 0) {
        return;
    }
    QFile errors(dir_.filePath(QStringLiteral("bomba.txt")));
    errors.open(QIODevice::ReadOnly);
    throw std::runtime_error(std::to_string(window_->errosTry()) +
                             " failed cycles; the run is not valid:\n" +
                             QString::fromLocal8Bit(errors.readAll()).toStdString());
}

} // namespace twbench
