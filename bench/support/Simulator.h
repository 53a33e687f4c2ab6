#pragma once

#include "automation/LoadedModule.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace twbench {

// concentrator-sim on a free port of 127.0.0.1 for the life of the object.
class Simulator {
public:
    explicit Simulator(const QStringList &extraArguments = {});
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    QByteArray address() const { return "127.0.0.1:" + port_; }
    int port() const { return port_.toInt(); }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QByteArray port_;
};

// The stand-in module, libautomacao.so of this build; throws when it does not load.
std::unique_ptr<tw::LoadedModule> LoadStandInModule();

} // namespace twbench
