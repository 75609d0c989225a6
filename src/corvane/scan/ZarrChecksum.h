#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvane {

// Zarr v3's crc32c codec: a CRC-32C (Castagnoli) of the bytes, appended little-endian.
class ZarrChecksum {
public:
    static std::uint32_t Crc32c(const unsigned char* bytes, std::size_t count);
    // Checks and removes the trailing checksum; throws std::runtime_error when it does not match.
    static void Strip(std::vector<unsigned char>& bytes);
};

} // namespace Corvane
