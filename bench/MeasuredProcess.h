#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Corvane {

// Runs a program as a child and measures it from outside: its wall time and its peak resident
// memory, as the kernel accounts it. POSIX only, like the rest of the scale benchmark.
class MeasuredProcess {
public:
    struct Outcome {
        int exitStatus;
        double seconds;
        double peakMebibytes;
    };
    // Called about every 10 ms with the seconds since the start; true ends the child (SIGTERM).
    using Watch = std::function<bool(double seconds)>;

    // Standard output goes to outputFile; environment entries are added as NAME=VALUE.
    static Outcome Run(const std::vector<std::string>& arguments,
                       const std::filesystem::path& workingDirectory,
                       const std::vector<std::string>& environment,
                       const std::filesystem::path& outputFile, const Watch& watch);
};

} // namespace Corvane
