#pragma once

#include "JsonLibrary.h"
#include "ZarrShardIndex.h"

#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// An array's metadata in one form for both formats: Zarr v2's .zarray fields (shape, chunks,
// dtype, compressor, fill_value, dimension_separator), which a v3 zarr.json is translated into,
// and what only v3 has.
struct ZarrArrayMetadata {
    // Shards of v3's sharding_indexed codec: each file holds a block of chunks and their index.
    struct Sharding {
        // Voxels per shard, in the order of the array's axes.
        std::vector<std::size_t> shape;
        ZarrShardIndex::Layout index;
    };

    nlohmann::json fields;
    // The metadata file, for messages.
    std::string source;
    // Before each chunk's (or shard's) key: "c/" for v3's default key encoding.
    std::string keyPrefix;
    // Whether each stored chunk ends in a crc32c.
    bool checksummed = false;
    std::optional<Sharding> sharding;
};

} // namespace Corvane
