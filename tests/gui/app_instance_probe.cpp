// Takes the single-instance lock at the path given, says whether it got it ("acquired",
// "refused" or "failed: " and the failure's message), and keeps it until its standard input
// closes.
#include "app/InstanceGuard.h"
#include "store/Failure.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv) {
    if (argc != 2) {
        return 2;
    }
    tw::InstanceGuard guard(QString::fromLocal8Bit(argv[1]));
    try {
        std::puts(guard.Acquire() ? "acquired" : "refused");
    } catch (const tw::Failure &failure) {
        std::printf("failed: %s\n", failure.message().toUtf8().constData());
    }
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
    }
    return 0;
}
