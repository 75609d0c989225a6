/*
 * Turns clock readings into milliseconds, takes medians and reads the load figures Linux keeps
 * under /proc.
 */
#include "BenchClock.h"

#include <algorithm>
#include <fstream>

namespace Corvane {

double BenchClock::Milliseconds(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Sorts its own copy, so the caller's order stays; 4, 1, 3, 2 gives 0.5 * (2 + 3) = 2.5. Needs at
// least one value.
double BenchClock::Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

std::string BenchClock::LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return file ? one + " " + five + " " + fifteen : std::string("unknown");
}

} // namespace Corvane
