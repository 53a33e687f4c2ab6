/*
 * Checks three things. Reading an executable's version block gives its strings in a fixed order.
 * Error texts gain a closing full stop only when they need one. Each command line picks exactly
 * one action, with a message when it is refused. Each test calls the function directly and
 * compares with fixed expected values, so no display or event loop is needed.
 */
#include "app/CommandLine.h"
#include "app/Version.h"
#include "ui/ErrorReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

TEST(LerVersao, ReadsTheVersionBlockOfAnExecutable) {
    // This test binary carries the block, as the program's executable does.
    const QStringList v = tw::LerVersao(QCoreApplication::applicationFilePath());
    // The expected list has three entries, with the same version string first and last and the
    // name between them.
    EXPECT_EQ(v, (QStringList{QStringLiteral("1.0.0.0"), QStringLiteral("TankWarden"),
                              QStringLiteral("1.0.0.0")}));
}

// A path that does not exist and an executable without a version block both give an empty list,
// not an error.
TEST(LerVersao, FilesWithoutVersionGiveAnEmptyList) {
    QTemporaryDir dir;
    EXPECT_TRUE(tw::LerVersao(dir.filePath(QStringLiteral("missing"))).isEmpty());
    EXPECT_TRUE(tw::LerVersao(QStringLiteral("/bin/sh")).isEmpty());
}

// As the cases show, a full stop follows a plain letter or a '/', but not a '.', '!' or ')'. An
// empty text becomes a lone '.'.
TEST(ErrorReport, AppendsAFullStopUnlessTheTextEndsInOneOrALowerCharacter) {
    EXPECT_EQ(tw::ErrorReportText(QStringLiteral("'COM1' is not a valid integer value")),
              QStringLiteral("'COM1' is not a valid integer value."));
    EXPECT_EQ(tw::ErrorReportText(QStringLiteral("Done.")), QStringLiteral("Done."));
    EXPECT_EQ(tw::ErrorReportText(QStringLiteral("Falha!")), QStringLiteral("Falha!"));
    EXPECT_EQ(tw::ErrorReportText(QStringLiteral("ends in )")), QStringLiteral("ends in )"));
    EXPECT_EQ(tw::ErrorReportText(QStringLiteral("x/")), QStringLiteral("x/."));
    EXPECT_EQ(tw::ErrorReportText(QString()), QStringLiteral("."));
}

// What each command line asks for; everything but a plain start answers without a display.
TEST(CommandLine, EachOptionAsksForOneThingAndUnknownOnesAreRefused) {
    using Action = tw::CommandLine::Action;
    struct Case {
        std::vector<std::string> args;
        Action action;
    };
    // -platform takes the next word as its value and is passed over, so '-platform offscreen
    // --journal' still asks for the journal. A lone '-display' is accepted as a plain start.
    const Case cases[] = {
        {{}, Action::Run},
        {{"--version"}, Action::Version},
        {{"-v"}, Action::Version},
        {{"--help"}, Action::Help},
        {{"-h"}, Action::Help},
        {{"--journal"}, Action::Journal},
        {{"--resend-failed"}, Action::ResendFailed},
        {{"-platform", "offscreen"}, Action::Run},
        {{"-platform", "offscreen", "--journal"}, Action::Journal},
        {{"-x"}, Action::Invalid},
        {{"--versions"}, Action::Invalid},
        {{"--journal", "--resend-failed"}, Action::Invalid},
        {{"-display"}, Action::Run},
    };
    for (const Case &c : cases) {
        // The arguments are copied after the program name into storage that outlives the parse,
        // because argv holds pointers into it.
        std::vector<std::string> storage{"tankwarden"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char *> argv;
        for (std::string &arg : storage) {
            argv.push_back(arg.data());
        }
        const tw::CommandLine line = tw::ParseCommandLine(int(argv.size()), argv.data());
        std::string joined;
        for (const std::string &arg : c.args) {
            joined += arg + ' ';
        }
        EXPECT_EQ(line.action, c.action) << joined;
        // problem is empty exactly when the action is valid, so every refused line carries a
        // message and no accepted one does.
        EXPECT_EQ(line.problem.empty(), c.action != Action::Invalid) << joined;
    }
    // Writable char arrays give the non-const pointers that ParseCommandLine takes.
    char prog[] = "tankwarden", unknown[] = "--bogus";
    char *argv[] = {prog, unknown};
    EXPECT_EQ(tw::ParseCommandLine(2, argv).problem,
              "tankwarden: unknown option '--bogus' (see --help)");
    EXPECT_EQ(tw::VersionText(), "tankwarden 1.0.0.0\n");
    EXPECT_NE(tw::HelpText().find("--resend-failed"), std::string::npos);
}

} // namespace
