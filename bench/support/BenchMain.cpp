/*
 * Shared entry point for the benchmarks. RunBench sets an offscreen Qt platform and a runtime
 * folder, then builds the QApplication. It checks the command line against the given options with
 * readOptions and then calls the benchmark. A bad option prints the usage with exit code 2, and a
 * thrown std::exception prints the program name and message with exit code 1.
 */
#include "BenchMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace twbench {

namespace {

bool readOptions(int argc, char **argv, std::initializer_list<Option> options) {
    for (int i = 1; i < argc; ++i) {
        const Option *match = nullptr;
        for (const Option &option : options) {
            // The loop runs through every option, so if two share a name the last one wins.
            match = std::strcmp(argv[i], option.name) == 0 ? &option : match;
        }
        if (!match) {
            return false;
        }
        if (match->flag) {
            *match->flag = true;
            continue;
        }
        if (i + 1 >= argc) {
            return false;
        }
        char *end = nullptr;
        const long value = std::strtol(argv[++i], &end, 10);
        // The whole argument must be digits forming a value from 1 to 100,000,000; "12x" or "0"
        // fails.
        if (*end != '\0' || value <= 0 || value > 100000000) {
            return false;
        }
        *match->number = static_cast<int>(value);
    }
    return true;
}

} // namespace

int RunBench(int argc, char **argv, const char *usage, std::initializer_list<Option> options,
             const std::function<int()> &run) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // a private runtime folder when the session has none, as Qt wants one
    const QTemporaryDir runtime;
    if (runtime.isValid()) {
        setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 0);
    }
    QApplication app(argc, argv);
    const std::string name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString();
    if (!readOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s %s\n", name.c_str(), usage);
        return 2;
    }
    try {
        return run();
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), failure.what());
        return 1;
    }
}

} // namespace twbench
