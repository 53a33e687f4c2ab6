#include "app/CommandLine.h"
#include "app/Version.h"
#include "ui/ErrorReport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

TEST(LerVersao, ReadsTheVersionBlockOfAnExecutable) {
    // This test binary carries the block, as the program's executable does.
    const QStringList v = tw::LerVersao(QCoreApplication::applicationFilePath());
    EXPECT_EQ(v, (QStringList{QStringLiteral("1.0.0.0"), QStringLiteral("TankWarden"),
                              QStringLiteral("1.0.0.0")}));
}

TEST(LerVersao, FilesWithoutVersionGiveAnEmptyList) {
    QTemporaryDir dir;
    EXPECT_TRUE(tw::LerVersao(dir.filePath(QStringLiteral("missing"))).isEmpty());
    EXPECT_TRUE(tw::LerVersao(QStringLiteral("/bin/sh")).isEmpty());
}

TEST(ErrorReport, AppendsAFullStopUnlessTheTextEndsInOneOrALowerCharacter) {
    EXPECT_EQ(tw::ErrorReportText(QStringLiteral("'COM1' is not a valid integer value")),
              QStringLiteral("'COM1' is not a valid integer value."));
    EXPECT_EQ(tw::ErrorReportText(QStringLiteral("Done.")), QStringLiteral("Done."));
    EXPECT_EQ(tw::ErrorReportText(QStringLiteral("Falha!")), QStringLiteral("Falha!"));
    EXPECT_EQ(tw::ErrorReportText(QStringLiteral("ends in )")), QStringLiteral("ends in )"));
    EXPECT_EQ(tw::ErrorReportText(QStringLiteral("x/")), QStringLiteral("x/."));
    EXPECT_EQ(tw::ErrorReportText(QString()), QStringLiteral("."));
}

TEST(CommandLine, VersionAndHelpAnswerOtherArgumentsAreIgnored) {
    char prog[] = "tankwarden", version[] = "--version", help[] = "--help", other[] = "-x";
    char *withVersion[] = {prog, other, version};
    char *withHelp[] = {prog, help};
    char *plain[] = {prog, other};
    EXPECT_EQ(tw::CommandLineAnswer(3, withVersion), std::string("tankwarden 1.0.0.0\n"));
    ASSERT_TRUE(tw::CommandLineAnswer(2, withHelp).has_value());
    EXPECT_NE(tw::CommandLineAnswer(2, withHelp)->find("Usage: tankwarden"), std::string::npos);
    EXPECT_FALSE(tw::CommandLineAnswer(2, plain).has_value());
}

} // namespace
