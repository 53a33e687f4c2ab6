#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/IniFile.h"
#include "app/InstanceGuard.h"
#include "app/MainWindow.h"
#include "app/TerminationSignals.h"
#include "automation/LoadedModule.h"
#include "prices/Dialogs.h"
#include "store/Failure.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (auto answer = tw::CommandLineAnswer(argc, argv)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    tw::Application app(argc, argv);
    tw::InstanceGuard guard;
    bool alone = false;
    try {
        alone = guard.Acquire();
    } catch (const tw::Failure &failure) { // without the lock a second copy would go unseen
        qWarning("tankwarden: %s", qUtf8Printable(failure.message()));
        tw::ShowErrorReport(failure);
        return 1;
    }
    if (!alone) {
        tw::Dialogs::Message(QStringLiteral("Você não pode executar outra cópia do aplicativo"),
                             QStringLiteral("Information"), tw::Dialogs::Icon::Information);
        return 0;
    }
    tw::ModuleLoad load = tw::LoadedModule::Load(tw::DefaultModulePath());
    tw::MainWindowDeps deps;
    deps.module = load.module.get();
    deps.moduleError = load.error;
    deps.executablePath = QCoreApplication::applicationFilePath();
    deps.settingsPath = tw::SettingsPathFor(deps.executablePath);
    tw::TfrmTankWarden frmTankWarden(deps);
    tw::TerminationSignals termination([&frmTankWarden] { frmTankWarden.Shutdown(); });
    if (!frmTankWarden.FormCreate()) {
        return 0;
    }
    frmTankWarden.show();
    return app.exec();
}
