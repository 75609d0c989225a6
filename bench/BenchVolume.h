#pragma once

#include "corvane/volume/Volume.h"

#include <cstddef>
#include <optional>
#include <string>

namespace Corvane {

// A volume to measure on, with a name for the report.
struct BenchVolume {
    static BenchVolume HeadPhantom();
    // A raw volume file of the default size, plain or gzip-compressed; nothing when the file is
    // not there. Throws std::runtime_error when it cannot be read or is too short.
    static std::optional<BenchVolume> ReadFile(const std::string& name, const std::string& path);

    std::string name;
    Volume volume;
};

} // namespace Corvane
