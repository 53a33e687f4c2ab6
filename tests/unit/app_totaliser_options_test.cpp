// The options of the gap listing and the day's report, and the tolerance setting.
#include "QtPrinters.h"
#include "app/CommandLine.h"
#include "app/IniFile.h"
#include "app/SettingsReading.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Builds argv as the program would receive it, with the program name first. The pointers point
// into this by-value copy of args, so they stay valid until ParseCommandLine returns.
tw::CommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "tankwarden");
    std::vector<char *> argv;
    for (std::string &arg : args) {
        argv.push_back(arg.data());
    }
    return tw::ParseCommandLine(int(argv.size()), argv.data());
}

TEST(TotaliserOptions, DaysAreTakenAsYearMonthDayAndEverythingElseIsRefusedInOneLine) {
    using Action = tw::CommandLine::Action;
    // One command line and what ParseCommandLine must make of it. Dates and csv are compared only
    // for accepted lines, so refused cases leave them at their defaults.
    struct Case {
        std::vector<std::string> args;
        Action action;
        const char *problem; // for Invalid
        QDate from = {}, to = {}, day = {};
        bool csv = false;
    };
    const QDate d12(2026, 12, 12), d13(2026, 12, 13);
    // Each refusal is one line starting with the program name. A start day after the end day is
    // refused while equal days pass, and 2026-02-30 and the unpadded 2026-2-3 both fail the
    // yyyy-mm-dd form.
    const Case cases[] = {
        {{"--gaps"}, Action::Gaps, "", {}, {}, {}, false},
        {{"--gaps", "--from", "2026-12-12"}, Action::Gaps, "", d12, {}, {}, false},
        {{"--to", "2026-12-13", "--gaps"}, Action::Gaps, "", {}, d13, {}, false},
        {{"--gaps", "--from", "2026-12-13", "--to", "2026-12-13"},
         Action::Gaps,
         "",
         d13,
         d13,
         {},
         false},
        {{"--report", "2026-12-13"}, Action::Report, "", {}, {}, d13, false},
        {{"--csv", "--report", "2026-12-13"}, Action::Report, "", {}, {}, d13, true},
        {{"--gaps", "--from", "2026-12-14", "--to", "2026-12-13"},
         Action::Invalid,
         "tankwarden: --from is after --to"},
        {{"--gaps", "--from"}, Action::Invalid, "tankwarden: --from takes a day as yyyy-mm-dd"},
        {{"--gaps", "--to", "13/12/2026"},
         Action::Invalid,
         "tankwarden: --to takes a day as yyyy-mm-dd"},
        {{"--report"}, Action::Invalid, "tankwarden: --report takes a day as yyyy-mm-dd"},
        {{"--report", "2026-02-30"},
         Action::Invalid,
         "tankwarden: --report takes a day as yyyy-mm-dd"},
        {{"--report", "2026-2-3"},
         Action::Invalid,
         "tankwarden: --report takes a day as yyyy-mm-dd"},
        {{"--report", "2026-12-13", "--from", "2026-12-13"},
         Action::Invalid,
         "tankwarden: --from and --to go with --gaps"},
        {{"--from", "2026-12-13"}, Action::Invalid, "tankwarden: --from and --to go with --gaps"},
        {{"--gaps", "--csv"}, Action::Invalid, "tankwarden: --csv goes with --report"},
        {{"--csv"}, Action::Invalid, "tankwarden: --csv goes with --report"},
        {{"--gaps", "--report", "2026-12-13"},
         Action::Invalid,
         "tankwarden: give one of --version, --help, --journal, --resend-failed, --gaps, "
         "--report"},
        {{"--gaps", "--all"}, Action::Invalid, "tankwarden: unknown option '--all' (see --help)"},
    };
    for (const Case &c : cases) {
        std::string joined;
        for (const std::string &arg : c.args) {
            joined += arg + ' ';
        }
        // Every expectation in this pass is labelled with its command line, so a failure names the
        // case it came from.
        SCOPED_TRACE(joined);
        const tw::CommandLine line = Parse(c.args);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.problem, c.problem);
        if (c.action != Action::Invalid) {
            EXPECT_EQ(line.from, c.from);
            EXPECT_EQ(line.to, c.to);
            EXPECT_EQ(line.day, c.day);
            EXPECT_EQ(line.csv, c.csv);
        }
    }
    // The help text must show --from, --to and --csv as optional parts of their commands.
    EXPECT_NE(tw::HelpText().find("--gaps [--from DATE] [--to DATE]"), std::string::npos);
    EXPECT_NE(tw::HelpText().find("--report DATE [--csv]"), std::string::npos);
}

TEST(TotaliserOptions, TheToleranceIsADecimalWithEitherSeparatorOrTheDefault) {
    const struct {
        const char *text;
        std::optional<double> parsed;
    } cases[] = {
        {"0.05", 0.05}, {"0,05", 0.05}, {"2", 2.0},  {",5", 0.5}, {"3.", 3.0},   {"0", 0.0},
        {"-0.01", {}},  {"+1", {}},     {"", {}},    {"1e3", {}}, {"1.2.3", {}}, {"abc", {}},
        {".", {}},      {"nan", {}},    {"inf", {}}, {" 1", {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tw::ParseDecimalSetting(QString::fromLatin1(c.text)), c.parsed) << c.text;
    }
    // Reads the tolerance from INI text given inline, so no file is involved.
    const auto tolerance = [](const char *section) {
        return tw::ReadToleranceLitres(tw::IniFile::FromText(QString::fromLatin1(section)));
    };
    EXPECT_EQ(tolerance(""), tw::kDefaultToleranceLitres);
    EXPECT_EQ(tolerance("[Diario]\nToleranciaLitros = 0,25\n"), 0.25) << "blanks dropped";
    // The misspelt key is not found, so the default applies. The upper-case line shows that
    // section and key names otherwise match in any case.
    EXPECT_EQ(tolerance("[diario]\ntoleancialitros=2\n"), tw::kDefaultToleranceLitres);
    EXPECT_EQ(tolerance("[DIARIO]\nTOLERANCIALITROS=2\n"), 2.0);
    // A negative value does not parse as a setting, so the default stands.
    EXPECT_EQ(tolerance("[Diario]\nToleranciaLitros=-1\n"), tw::kDefaultToleranceLitres);
}

} // namespace
