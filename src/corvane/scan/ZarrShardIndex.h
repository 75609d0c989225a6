#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace Corvane {

// The index of a Zarr v3 shard (sharding_indexed): for each inner chunk, in C order, its offset
// and length in the shard's file as two little-endian 64-bit numbers, both all ones for a chunk
// not stored; at the file's end or start, and followed by a crc32c when the index codecs say so.
class ZarrShardIndex {
public:
    struct Extent {
        std::uint64_t offset = 0;
        std::uint64_t bytes = 0;
    };
    struct Layout {
        std::size_t chunks = 0;
        bool atEnd = true;
        bool checksummed = false;
    };

    // The index of the shard's file of fileBytes; throws std::runtime_error when it cannot be read
    // or places a chunk outside the file's data.
    static ZarrShardIndex Read(const std::filesystem::path& file, std::uint64_t fileBytes,
                               const Layout& layout);
    // The same from the index's own bytes.
    static ZarrShardIndex Parse(std::vector<unsigned char> bytes, std::uint64_t fileBytes,
                                const Layout& layout);
    static std::uint64_t IndexBytes(const Layout& layout);

    // The chunk's place in the file, or nothing when it is not stored.
    std::optional<Extent> At(std::size_t chunk) const;

private:
    std::vector<Extent> m_extents;
    std::vector<bool> m_stored;
};

} // namespace Corvane
