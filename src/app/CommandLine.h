#pragma once

#include <QDate>
#include <string>

namespace tw {

// What the program was asked to do. Everything but Run answers at once, without a display or
// the instance lock; only Report reads the settings and asks the database (for product names).
struct CommandLine {
    enum class Action { Run, Version, Help, Journal, ResendFailed, Gaps, Report, Invalid };
    Action action = Action::Run;
    std::string problem; // for Invalid: one line saying what is wrong
    // --wait: how long start-up waits for a concentrator and a database still booting.
    int waitSeconds = 0;
    // --gaps --from/--to: the first and last day listed (invalid: no limit).
    QDate from;
    QDate to;
    // --report DATE [--csv]: the day reported, and whether as CSV.
    QDate day;
    bool csv = false;
};

// Qt's own options (-platform, -display…) are left for Qt; anything else unknown is Invalid.
CommandLine ParseCommandLine(int argc, char **argv);

std::string VersionText();
std::string HelpText();

} // namespace tw
