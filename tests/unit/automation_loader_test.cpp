// Loading the module: the real stand-in, a missing file, a library that lacks operations.
#include "automation/FillReading.h"
#include "automation/LoadedModule.h"
#include "automation/ResultCode.h"
#include "standin_HeldPort.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

namespace {

// TW_BINARY_DIR is supplied by the build, so the module is looked up where the build writes it.
const QString kStandIn = QStringLiteral(TW_BINARY_DIR "/libautomacao.so");

TEST(automation_ModuleLoader, LoadsTheStandInWithEveryOperation) {
    tw::ModuleLoad load = tw::LoadedModule::Load(kStandIn);
    // A successful load gives a module and an empty error. A failed one gives no module and an
    // error text.
    ASSERT_TRUE(load.module) << load.error.toStdString();
    EXPECT_TRUE(load.error.isEmpty());
    // Nothing listens on a port held but never listened on: the link does not open, and the
    // module then answers every operation as a module without a link does.
    const standin_test::HeldPort refused;
    ASSERT_NE(refused.port(), 0);
    EXPECT_FALSE(load.module->InicializaSocket(refused.address()));
    EXPECT_TRUE(tw::IsNoFill(tw::ReadFill(*load.module)));
    // Without a link, SetPrice answers with the code named ErroTimeout.
    EXPECT_EQ(tw::ErrorToString(load.module->SetPrice(1, 5.899, 3)), QStringLiteral("ErroTimeout"));
    EXPECT_FALSE(load.module->C_SetClock("AUTO"));
    load.module->FechaSocket();
    load.module->FechaSerial();
}

// The error text contains the path that was tried, so the cause can be read from the message
// alone.
TEST(automation_ModuleLoader, MissingFileIsAFailedLoadWithTheReason) {
    const QString path = QStringLiteral(TW_BINARY_DIR "/no-such-dir/libautomacao.so");
    const tw::ModuleLoad load = tw::LoadedModule::Load(path);
    EXPECT_FALSE(load.module);
    EXPECT_TRUE(load.error.contains(path)) << load.error.toStdString();
}

// Every absent operation is named in the one error, and the present InicializaSerial is not. The
// loader therefore reports all gaps at once rather than stopping at the first.
TEST(automation_ModuleLoader, MissingOperationsAreAFailedLoadNamingThem) {
    const tw::ModuleLoad load = tw::LoadedModule::Load(QStringLiteral(TW_PARTIAL_MODULE));
    EXPECT_FALSE(load.module);
    for (const char *name :
         {"FechaSerial", "FechaSocket", "LeAbastecimento", "SetPrice", "C_SetClock"})
        EXPECT_TRUE(load.error.contains(QLatin1String(name))) << load.error.toStdString();
    EXPECT_FALSE(load.error.contains(QLatin1String("InicializaSerial")));
}

TEST(automation_ModuleLoader, DefaultPathIsTheEnvironmentOrBesideTheExecutable) {
    qputenv("TANKWARDEN_MODULE", "/opt/other/libautomacao.so");
    EXPECT_EQ(tw::DefaultModulePath(), QStringLiteral("/opt/other/libautomacao.so"));
    // An empty variable counts as unset, so both calls fall back to libautomacao.so in the
    // executable's directory.
    qputenv("TANKWARDEN_MODULE", "");
    EXPECT_EQ(
        tw::DefaultModulePath(),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libautomacao.so")));
    // The variable is removed so that later tests in the same process see the default.
    qunsetenv("TANKWARDEN_MODULE");
    EXPECT_EQ(
        tw::DefaultModulePath(),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libautomacao.so")));
}

} // namespace
