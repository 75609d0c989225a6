#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Corvane {

// Voxels deflated inside a file (a MetaImage's CompressedData, zlib or gzip framed): how many
// bytes they inflate to. ITK leaves the rest of the volume undefined when a stream ends early or
// breaks, so the stream is run through zlib first, without keeping what it gives.
class DeflatedBytes {
public:
    struct Count {
        std::uint64_t bytes = 0;
        // zlib's words when the stream breaks or ends before its end mark; empty otherwise.
        std::string problem;
    };

    static Count Inflate(const std::filesystem::path& file, std::uint64_t offset);
};

} // namespace Corvane
