#pragma once

#include "automation/AutomacaoAbi.h"
#include "automation/Module.h"

#include <QLibrary>
#include <QString>
#include <memory>

namespace tw {

// $TANKWARDEN_MODULE when set and not empty, otherwise the module's file beside the executable
// (libautomacao.so; AUTOMACAO.DLL on Windows).
QString DefaultModulePath();

class LoadedModule;

// The outcome of loading: the module, or why there is none (for a log line).
struct ModuleLoad {
    std::unique_ptr<LoadedModule> module;
    QString error;
};

// The module in a shared library, every operation resolved at load time. A missing file or a
// missing symbol is a failed load; it counts as a link that did not open.
class LoadedModule final : public Module {
public:
    static ModuleLoad Load(const QString &path);
    ~LoadedModule() override;

    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    bool InicializaSerial(std::int32_t port) override;
    bool InicializaSocket(const QByteArray &address) override;
    void FechaSerial() override;
    void FechaSocket() override;
    void LeAbastecimento(unsigned char *record) override;
    std::uint8_t SetPrice(std::uint8_t nozzle, double price, std::int32_t mode) override;
    bool C_SetClock(const QByteArray &text) override;

    QString path() const { return library_->fileName(); }

private:
    explicit LoadedModule(std::unique_ptr<QLibrary> library);

    std::unique_ptr<QLibrary> library_;
    InicializaSerialFn inicializaSerial_ = nullptr;
    InicializaSocketFn inicializaSocket_ = nullptr;
    FechaSerialFn fechaSerial_ = nullptr;
    FechaSocketFn fechaSocket_ = nullptr;
    LeAbastecimentoFn leAbastecimento_ = nullptr;
    SetPriceFn setPrice_ = nullptr;
    C_SetClockFn cSetClock_ = nullptr;
};

} // namespace tw
