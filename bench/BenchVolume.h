#pragma once

#include <boost/shared_array.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace Corvane {

// A volume to measure on, in the viewer's 128 x 256 x 256 layout.
struct BenchVolume {
    static constexpr int Width = 128;
    static constexpr int Height = 256;
    static constexpr int Depth = 256;
    static constexpr std::size_t Bytes = static_cast<std::size_t>(Width) * Height * Depth;

    static BenchVolume HeadPhantom();
    // A raw volume file, plain or gzip-compressed; nothing when the file is not there. Throws
    // std::runtime_error when it cannot be read or is too short.
    static std::optional<BenchVolume> ReadFile(const std::string& name, const std::string& path);

    std::string name;
    boost::shared_array<unsigned char> voxels;
};

} // namespace Corvane
