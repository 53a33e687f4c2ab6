/*
 * Loads the pump module from a shared library with QLibrary and resolves all seven exported
 * functions into typed pointers. Load returns a module only when the file has loaded and every
 * symbol has been found; otherwise it returns null with a reason. Each Module method then calls
 * its pointer directly, and the library is unloaded when the LoadedModule is destroyed.
 */
#include "automation/LoadedModule.h"

#include <QCoreApplication>
#include <QDir>

namespace tw {

QString DefaultModulePath() {
    const QString fromEnv = qEnvironmentVariable("TANKWARDEN_MODULE");
    if (!fromEnv.isEmpty())
        return fromEnv;
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("AUTOMACAO.DLL");
#else
    const QString name = QStringLiteral("libautomacao.so");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

LoadedModule::LoadedModule(std::unique_ptr<QLibrary> library)
    : library_(std::move(library)) {}

// The function pointers taken from the library are unusable after this, so the module must not be
// called once destroyed.
LoadedModule::~LoadedModule() {
    library_->unload();
}

ModuleLoad LoadedModule::Load(const QString &path) {
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load())
        return {nullptr, QStringLiteral("cannot load %1: %2").arg(path, library->errorString())};

    // Owned before resolving begins, so returning early on a missing symbol destroys the module
    // and unloads the library again.
    std::unique_ptr<LoadedModule> module(new LoadedModule(std::move(library)));
    QString missing;
    // Collects every missing name, not just the first. For example, lacking FechaSerial and
    // SetPrice gives "<path> lacks FechaSerial, SetPrice".
    auto resolve = [&](auto &slot, const char *name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(
            module->library_->resolve(name));
        if (!slot)
            missing += (missing.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1String(name);
    };
    resolve(module->inicializaSerial_, "InicializaSerial");
    resolve(module->inicializaSocket_, "InicializaSocket");
    resolve(module->fechaSerial_, "FechaSerial");
    resolve(module->fechaSocket_, "FechaSocket");
    resolve(module->leAbastecimento_, "LeAbastecimento");
    resolve(module->setPrice_, "SetPrice");
    resolve(module->cSetClock_, "C_SetClock");
    if (!missing.isEmpty())
        return {nullptr, QStringLiteral("%1 lacks %2").arg(path, missing)};
    return {std::move(module), QString()};
}

bool LoadedModule::InicializaSerial(std::int32_t port) {
    return inicializaSerial_(port);
}

bool LoadedModule::InicializaSocket(const QByteArray &address) {
    return inicializaSocket_(address.constData()); // QByteArray data is NUL-terminated
}

void LoadedModule::FechaSerial() {
    fechaSerial_();
}

void LoadedModule::FechaSocket() {
    fechaSocket_();
}

void LoadedModule::LeAbastecimento(unsigned char *record) {
    leAbastecimento_(record);
}

std::uint8_t LoadedModule::SetPrice(std::uint8_t nozzle, double price, std::int32_t mode) {
    return setPrice_(nozzle, price, mode);
}

bool LoadedModule::C_SetClock(const QByteArray &text) {
    return cSetClock_(text.constData());
}

} // namespace tw
