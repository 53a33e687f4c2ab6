#pragma once

#include <string>

namespace tw {

// What the program was asked to do. Everything but Run answers at once, without a display,
// the settings, the instance lock or the database.
struct CommandLine {
    enum class Action { Run, Version, Help, Journal, ResendFailed, Invalid };
    Action action = Action::Run;
    std::string problem; // for Invalid: one line saying what is wrong
    // --wait: how long start-up waits for a concentrator and a database still booting.
    int waitSeconds = 0;
};

// Qt's own options (-platform, -display…) are left for Qt; anything else unknown is Invalid.
CommandLine ParseCommandLine(int argc, char **argv);

std::string VersionText();
std::string HelpText();

} // namespace tw
