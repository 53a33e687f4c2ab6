/*
 * Small measuring helpers for the benchmarks: the median of a set of samples, this process's CPU
 * clock, and the resident-memory figures read from the kernel's per-process status file.
 */
#include "Measure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace twbench {

namespace {

// Returns the number on the status line named `key`, in KiB as the file gives it. For example,
// "VmRSS:   1234 kB" gives 1234, because atol skips the blanks and stops at the unit. The ':'
// check keeps a longer name with the same start from matching. Returns -1 when no line has that
// name.
long statusKiB(const char *key) {
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) {
        throw std::runtime_error("cannot read /proc/self/status");
    }
    char line[256];
    long value = -1;
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
            value = std::atol(line + n + 1);
            break;
        }
    }
    std::fclose(f);
    return value;
}

} // namespace

// Takes the upper middle value for an even count: 4,1,3,2 sorts to 1,2,3,4 and gives 3. An empty
// set gives 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long ResidentKiB() {
    return statusKiB("VmRSS");
}

long PeakResidentKiB() {
    return statusKiB("VmHWM");
}

} // namespace twbench
