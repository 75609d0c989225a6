#pragma once

#include "ZarrArrayMetadata.h"
#include "ZarrChunkListing.h"
#include "ZarrCodec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// One Zarr array (v2, or v3 with its zarr.json, shards included) of three spatial axes, last
// fastest, after any leading axes of length one (an OME-Zarr pyramid's time and channel). Element
// types uint8, int16, uint16 and float32 in either byte order, chunks in C order under any
// compressor ZarrCodec knows. Opening throws ImportError with one line. A missing chunk is the fill
// value, as Zarr defines; one that cannot be read or decoded (not a regular file, larger than any
// codec stores it in, corrupt) is named in the result and its region is the fill value too, unless
// no chunk of the box could be read at all. Sizes and positions are given x, y, z: the array's last
// axis first.
class ZarrArray {
public:
    enum class ElementType { UInt8, Int16, UInt16, Float32 };
    using Index3 = std::array<std::size_t, 3>;

    struct Box {
        Index3 start{};
        Index3 size{};
    };
    // Called with the fraction done, from the calling thread only; returns whether to go on.
    using Progress = std::function<bool(double)>;

    static ZarrArray Open(const std::filesystem::path& folder);
    // A metadata file of a store (.zarray, .zattrs) as JSON; ImportError naming the file when it
    // cannot be read or parsed.
    static nlohmann::json ReadMetadata(const std::filesystem::path& file);
    // Writes the array's metadata (little-endian elements, fill value 0) and returns the array,
    // whose chunks are then written with WriteChunk.
    static ZarrArray Create(const std::filesystem::path& folder, const Index3& size,
                            const Index3& chunkSize, ElementType type,
                            const nlohmann::json& compressor);
    static std::size_t BytesPer(ElementType type);
    // count elements of the type, in the given byte order, as floats.
    static void Decode(const unsigned char* bytes, std::size_t count, ElementType type,
                       bool bigEndian, float* values);
    static const char* Name(ElementType type);

    const Index3& Size() const { return m_size; }
    const Index3& ChunkSize() const { return m_chunkSize; }
    ElementType Type() const { return m_type; }
    const std::filesystem::path& Folder() const { return m_folder; }
    // The number of leading axes of length one before z, y, x.
    std::size_t LeadingAxes() const { return m_leadingAxes; }
    Index3 ChunkCount() const;

    // Fills values (the box's voxel count, x fastest) with the box's values, chunks decoded on
    // this many threads (0: one per core), until done or progress says to stop (the values are
    // then partly unset). Returns one line for each chunk that could not be read or decoded;
    // throws ImportError when the box has chunks and none of them could be.
    std::vector<std::string> Read(const Box& box, float* values, const Progress& progress,
                                  unsigned int threads = 0) const;
    // The chunk at chunk index (x, y, z) from its values, x fastest, the chunk's full size
    // (beyond the array's edge they are padding). Throws std::runtime_error when it cannot write.
    void WriteChunk(const Index3& chunk, const std::vector<float>& values) const;

private:
    struct Sharding {
        Index3 chunksPerShard;
        ZarrShardIndex::Layout index;
    };
    // The indices of the shards one read has opened, each read once.
    class ShardIndices {
    public:
        const ZarrShardIndex& Of(const ZarrArray& array, const Index3& shard,
                                 const ZarrChunkListing::Entry& entry);

    private:
        std::mutex m_guard;
        std::map<Index3, std::shared_ptr<const ZarrShardIndex>> m_indices;
    };

    ZarrArray(std::filesystem::path folder, const ZarrArrayMetadata& described);

    // The file of the chunk or, sharded, of the shard at this index of the grid of files.
    std::filesystem::path ChunkPath(const Index3& chunk) const;
    Index3 FileGridCount() const;
    Index3 FileOf(const Index3& chunk) const;
    std::string ChunkName(const Index3& chunk) const;
    // The chunk's stored bytes: its own file, or its part of its shard's; nothing when its shard
    // does not store it. Throws std::runtime_error when they cannot be had.
    std::optional<std::vector<unsigned char>> StoredBytes(const Index3& chunk,
                                                          const ZarrChunkListing::Entry& entry,
                                                          ShardIndices& shards) const;
    std::vector<float> DecodeChunk(std::vector<unsigned char> stored) const;
    // Copies the part of the chunk's values that lies in the box into the box's values; without
    // values, the fill value.
    void CopyIntersection(const Index3& chunk, const float* values, const Box& box,
                          float* out) const;

    std::filesystem::path m_folder;
    Index3 m_size{};
    Index3 m_chunkSize{};
    std::size_t m_leadingAxes;
    ElementType m_type;
    bool m_bigEndian;
    float m_fillValue;
    std::string m_separator;
    std::string m_keyPrefix;
    bool m_checksummed;
    std::optional<Sharding> m_sharding;
    ZarrCodec m_codec;
};

} // namespace Corvane
