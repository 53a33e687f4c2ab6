#pragma once

#include <functional>
#include <initializer_list>

namespace twbench {

// A command-line option: a number above 0 (`number`) or a flag (`flag`).
struct Option {
    const char *name;
    int *number = nullptr;
    bool *flag = nullptr;
};

// Runs a benchmark under an offscreen QApplication: reads the options (exit code 2 and the
// usage on a bad one), and prints a failure of `run` with the program's name (exit code 1).
int RunBench(int argc, char **argv, const char *usage, std::initializer_list<Option> options,
             const std::function<int()> &run);

} // namespace twbench
