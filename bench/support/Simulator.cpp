#include "Simulator.h"

#include <QFile>
#include <QThread>

#include <stdexcept>

namespace twbench {

Simulator::Simulator(const QStringList &extraArguments) {
    if (!dir_.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    const QString ready = dir_.filePath(QStringLiteral("ready"));
    process_.setProgram(QStringLiteral(TW_BINARY_DIR "/concentrator-sim"));
    // Port 0 lets the simulator pick a free port, which it writes to the ready file inside the
    // object's own temporary folder.
    process_.setArguments(QStringList{"--port", "0", "--ready-file", ready} + extraArguments);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start();
    if (!process_.waitForStarted(5000)) {
        throw std::runtime_error("concentrator-sim did not start");
    }
    // a long scenario takes a while to read
    for (int i = 0; i < 600 && !QFile::exists(ready); ++i) {
        // Polls up to 600 times at 50 ms, 30 s in all. A simulator that exits while waiting fails
        // at once rather than at the timeout.
        if (process_.state() == QProcess::NotRunning) {
            throw std::runtime_error("concentrator-sim ended at start");
        }
        QThread::msleep(50);
    }
    // If the wait ran out before the ready file appeared, this open fails and throws.
    QFile file(ready);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("concentrator-sim did not get ready");
    }
    port_ = file.readAll().trimmed();
}

Simulator::~Simulator() {
    // Asks the simulator to end, and kills it only if it has not finished within 3 s.
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

std::unique_ptr<tw::LoadedModule> LoadStandInModule() {
    tw::ModuleLoad load = tw::LoadedModule::Load(QStringLiteral(TW_BINARY_DIR "/libautomacao.so"));
    if (!load.module) {
        throw std::runtime_error("module: " + load.error.toStdString());
    }
    return std::move(load.module);
}

} // namespace twbench
