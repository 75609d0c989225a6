#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

namespace Corvane {

// What an array's folder holds, listed once: a store of millions of chunk keys and few chunks
// (most of it fill) is read without asking the file system for every key. Keys that do not name a
// chunk within the array's chunk grid are not listed.
class ZarrChunkListing {
public:
    using Index3 = std::array<std::size_t, 3>;

    struct Entry {
        std::filesystem::file_status status;
        std::uintmax_t bytes = 0;
    };

    // Chunk keys are the prefix, then the leading axes' zeros and z, y, x joined by separator
    // ("." or "/"). Sharded, the keys are the shards'.
    ZarrChunkListing(const std::filesystem::path& folder, const std::string& prefix,
                     const std::string& separator, std::size_t leadingAxes,
                     const Index3& chunkCount);

    // The chunk's entry (through links), or nothing when its key is absent.
    const Entry* Find(const Index3& chunk) const;
    std::size_t Count() const { return m_entries.size(); }

private:
    struct IndexHash {
        std::size_t operator()(const Index3& index) const;
    };

    void Add(const std::string& key, const std::filesystem::directory_entry& entry);

    std::string m_prefix;
    std::string m_separator;
    std::size_t m_leadingAxes;
    Index3 m_chunkCount;
    std::unordered_map<Index3, Entry, IndexHash> m_entries;
};

} // namespace Corvane
