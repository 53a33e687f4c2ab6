#pragma once

#include <vector>

namespace twbench {

double Median(std::vector<double> values);
// CPU time of this process, every thread, in seconds.
double ProcessCpuSeconds();
// From /proc/self/status, in KiB: the resident size now and its peak so far.
long ResidentKiB();
long PeakResidentKiB();

} // namespace twbench
