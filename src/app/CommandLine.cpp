/*
 * Turns argv into one CommandLine: at most one action plus the options that modify it, or an
 * Invalid line carrying the message to print. Arguments are read left to right, and dates and the
 * wait time are checked as they are read. The rules that tie --from, --to and --csv to their
 * actions are checked after the whole line. Qt's own options are stepped over, since Qt reads them
 * itself.
 */
#include "app/CommandLine.h"

#include "app/Version.h"

#include <array>
#include <string_view>

namespace tw {

namespace {

// Qt's application options, which Qt itself takes from the command line.
constexpr std::array<std::string_view, 10> kQtOptionsWithValue = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-display",
    "-geometry", "-qwindowgeometry",    "-qwindowtitle",  "-style",  "-stylesheet"};
// Qt options that take no value: each is skipped alone, whereas each option above also skips the
// argument after it.
constexpr std::array<std::string_view, 5> kQtFlags = {"-reverse", "-nograb", "-dograb", "-sync",
                                                      "-widgetcount"};

// Upper bound for --wait, one hour.
constexpr int kMaxWaitSeconds = 3600;

// Every error text starts with the program name.
CommandLine invalid(const std::string &problem) {
    CommandLine line;
    line.action = CommandLine::Action::Invalid;
    line.problem = "tankwarden: " + problem;
    return line;
}

// A day as yyyy-mm-dd, exactly; invalid for anything else.
QDate parseDay(const char *text) {
    const QString day = QString::fromLocal8Bit(text);
    // Requires exactly ten characters, the length of yyyy-mm-dd, before Qt parses the text.
    // Anything else gives an invalid QDate.
    return day.size() == 10 ? QDate::fromString(day, QStringLiteral("yyyy-MM-dd")) : QDate();
}

// Searches either option table linearly for an exact match, so "-style=x" is not recognised and
// ends as an unknown option.
bool isOneOf(std::string_view arg, const auto &list) {
    for (const std::string_view item : list) {
        if (arg == item) {
            return true;
        }
    }
    return false;
}

} // namespace

CommandLine ParseCommandLine(int argc, char **argv) {
    CommandLine line;
    // A day after an option that takes one; invalid when it is missing or malformed.
    const auto dayAfter = [&](int &i) { return i + 1 < argc ? parseDay(argv[++i]) : QDate(); };
    // Only the action options reach the conflict check below; --from, --to, --csv, --wait and the
    // Qt options continue before it and leave the action alone.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        CommandLine::Action action = CommandLine::Action::Run;
        if (arg == "--version" || arg == "-v") {
            action = CommandLine::Action::Version;
        } else if (arg == "--help" || arg == "-h") {
            action = CommandLine::Action::Help;
        } else if (arg == "--journal") {
            action = CommandLine::Action::Journal;
        } else if (arg == "--resend-failed") {
            action = CommandLine::Action::ResendFailed;
        } else if (arg == "--gaps") {
            action = CommandLine::Action::Gaps;
        } else if (arg == "--report") {
            action = CommandLine::Action::Report;
            // dayAfter consumes the next argument, so the loop resumes after the date.
            line.day = dayAfter(i);
            if (!line.day.isValid()) {
                return invalid("--report takes a day as yyyy-mm-dd");
            }
        } else if (arg == "--from" || arg == "--to") {
            QDate &day = arg == "--from" ? line.from : line.to;
            day = dayAfter(i);
            if (!day.isValid()) {
                return invalid(std::string(arg) + " takes a day as yyyy-mm-dd");
            }
            continue;
        } else if (arg == "--csv") {
            line.csv = true;
            continue;
        } else if (arg == "--wait") {
            const std::string value = i + 1 < argc ? argv[++i] : "";
            // Allowing at most five digits keeps stoi in range. "-1" and "1.5" fail the digit
            // test, "99999" fails the limit, and "0" is accepted.
            const bool digits = !value.empty() && value.size() <= 5 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoi(value) > kMaxWaitSeconds) {
                return invalid("--wait takes a number of seconds from 0 to " +
                               std::to_string(kMaxWaitSeconds));
            }
            line.waitSeconds = std::stoi(value);
            continue;
        } else if (isOneOf(arg, kQtOptionsWithValue)) {
            // Skips the option's value unseen. When the option is the last argument, i passes argc
            // and the loop simply ends.
            ++i;
            continue;
        } else if (isOneOf(arg, kQtFlags)) {
            continue;
        } else {
            return invalid("unknown option '" + std::string(arg) + "' (see --help)");
        }
        // A repeated action such as --journal --journal passes; two different actions are
        // rejected.
        if (line.action != CommandLine::Action::Run && line.action != action) {
            return invalid("give one of --version, --help, --journal, --resend-failed, --gaps, "
                           "--report");
        }
        line.action = action;
    }
    // Checked after the loop, so option order does not matter: --from placed before --gaps is
    // accepted.
    if ((line.from.isValid() || line.to.isValid()) && line.action != CommandLine::Action::Gaps) {
        return invalid("--from and --to go with --gaps");
    }
    // Compared only when both ends are given.
    if (line.from.isValid() && line.to.isValid() && line.from > line.to) {
        return invalid("--from is after --to");
    }
    if (line.csv && line.action != CommandLine::Action::Report) {
        return invalid("--csv goes with --report");
    }
    return line;
}

// The version line, with a trailing newline.
std::string VersionText() {
    return "tankwarden " + FileVersion().toStdString() + "\n";
}

// Lists every option the parser accepts except Qt's own.
std::string HelpText() {
    return "Usage: tankwarden [--version | --help | --journal | --resend-failed | --wait SECONDS]\n"
           "       tankwarden --gaps [--from DATE] [--to DATE]\n"
           "       tankwarden --report DATE [--csv]\n"
           "\n"
           "Polls the pump-automation concentrator every 500 ms and records each fill in\n"
           "the back-office MySQL/MariaDB database. Runs in the notification area.\n"
           "\n"
           "  -v, --version     print the version and end\n"
           "  -h, --help        print this text and end\n"
           "  --journal         list the fills in the journal that are not recorded\n"
           "                    (pending, failed, no cash day), one line each, and end\n"
           "  --resend-failed   return failed and no-cash-day fills to pending: a running\n"
           "                    program records them within a few seconds, otherwise the\n"
           "                    next start does\n"
           "  --gaps            list the gaps found in the nozzles' totaliser readings (fuel\n"
           "                    that left a pump with no fill recorded), one line each;\n"
           "                    --from and --to limit them to the days fills were read\n"
           "  --report DATE     the day's movement per nozzle and per product: opening and\n"
           "                    closing totaliser readings, litres by readings and by\n"
           "                    recorded fills, their difference, the number of fills;\n"
           "                    --csv writes it as comma-separated values\n"
           "                    (DATE is yyyy-mm-dd, the day fills were read)\n"
           "  --wait SECONDS    at start-up, try the concentrator and the database again\n"
           "                    until they answer or SECONDS have passed (a station still\n"
           "                    booting after a power cut), before saying they are missing\n"
           "\n"
           "Settings: tankwarden.ini beside the executable (sections [Bombas], [Mysql],\n"
           "          [Diario]).\n"
           "Module:   $TANKWARDEN_MODULE, or libautomacao.so beside the executable.\n"
           "Errors:   appended to bomba.txt in the working directory.\n"
           "Journal:  diario.sqlite in the working directory: every fill, kept before it is\n"
           "          recorded.\n";
}

} // namespace tw
