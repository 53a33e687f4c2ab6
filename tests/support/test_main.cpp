// GoogleTest entry point for tests that need a Qt application object.
// --locale=NAME runs the whole binary under that locale (LC_ALL), so one test binary is
// registered with CTest once per regional setting.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef TW_TEST_GUI
#include <QApplication>
using App = QApplication;
#else
#include <QCoreApplication>
using App = QCoreApplication;
#endif

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--locale=", 9) == 0) {
            setenv("LC_ALL", argv[i] + 9, 1);
            setenv("LANG", argv[i] + 9, 1);
        }
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "");
    testing::InitGoogleTest(&argc, argv);
    App app(argc, argv);
    return RUN_ALL_TESTS();
}
