/*
 * Parses the command line and answers the one-shot actions (version, help, journal listing,
 * resend, gaps, day report) without opening a window. Otherwise it starts the interactive program:
 * it takes the single-instance lock, loads the pump module, builds the main window from the module
 * and settings paths, and hooks termination signals to the window's shutdown before the event loop
 * runs.
 */
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/IniFile.h"
#include "app/InstanceGuard.h"
#include "app/JournalCommands.h"
#include "app/MainWindow.h"
#include "app/TerminationSignals.h"
#include "automation/LoadedModule.h"
#include "store/Failure.h"
#include "ui/Dialogs.h"
#include "ui/ErrorReport.h"

#include <QDir>
#include <cstdio>

int main(int argc, char **argv) {
    const tw::CommandLine command = tw::ParseCommandLine(argc, argv);
    // The journal path comes from the current directory, not the executable's, for every action.
    const QString journalPath = QDir::current().absoluteFilePath(tw::Journal::kFileName);
    switch (command.action) {
    case tw::CommandLine::Action::Invalid:
        std::fprintf(stderr, "%s\n", command.problem.c_str());
        // Status 2 marks a command-line error; a failed start returns 1.
        return 2;
    case tw::CommandLine::Action::Version:
        std::fputs(tw::VersionText().c_str(), stdout);
        return 0;
    case tw::CommandLine::Action::Help:
        std::fputs(tw::HelpText().c_str(), stdout);
        return 0;
    case tw::CommandLine::Action::Journal:
        return tw::ListJournal(journalPath, stdout, stderr);
    case tw::CommandLine::Action::ResendFailed:
        return tw::ResendFailedFills(journalPath, stdout, stderr);
    case tw::CommandLine::Action::Gaps:
        return tw::ListGaps(journalPath, command.from, command.to, stdout, stderr);
    case tw::CommandLine::Action::Report: {
        // for the executable's path, where the settings file is; no display is needed
        const QCoreApplication core(argc, argv);
        return tw::PrintDayReport(journalPath,
                                  tw::SettingsPathFor(QCoreApplication::applicationFilePath()),
                                  command.day, command.csv, stdout, stderr);
    }
    case tw::CommandLine::Action::Run:
        break;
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
    // Another copy already holds the lock, so the user is told and the program ends with status 0.
    if (!alone) {
        tw::Dialogs::Message(QStringLiteral("Você não pode executar outra cópia do aplicativo"),
                             QStringLiteral("Information"), tw::Dialogs::Icon::Information);
        return 0;
    }
    // A failed load does not stop start-up: the window gets a null module and the loader's reason
    // in moduleError.
    tw::ModuleLoad load = tw::LoadedModule::Load(tw::DefaultModulePath());
    tw::MainWindowDeps deps;
    deps.module = load.module.get();
    deps.modulePath = tw::DefaultModulePath();
    deps.moduleError = load.error;
    deps.waitSeconds = command.waitSeconds;
    deps.executablePath = QCoreApplication::applicationFilePath();
    deps.settingsPath = tw::SettingsPathFor(deps.executablePath);
    tw::TfrmTankWarden frmTankWarden(deps);
    // Declared after the window, so it is destroyed first and cannot call Shutdown on a destroyed
    // window.
    tw::TerminationSignals termination([&frmTankWarden] { frmTankWarden.Shutdown(); });
    // When FormCreate returns false, the program ends with 0 before the window is shown.
    if (!frmTankWarden.FormCreate()) {
        return 0;
    }
    frmTankWarden.show();
    return app.exec();
}
