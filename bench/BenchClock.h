#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace Corvane {

// Wall-clock timing and the figures made from it.
class BenchClock {
public:
    using Clock = std::chrono::steady_clock;

    static double Milliseconds(Clock::time_point start, Clock::time_point end);
    static double Median(std::vector<double> values);
    // The machine's load averages over 1, 5 and 15 minutes, to tell a noisy run.
    static std::string LoadAverage();
};

} // namespace Corvane
