#pragma once

#include "ZarrArrayMetadata.h"

#include <string>

namespace Corvane {

// Zarr v3 (zarr.json) as the reader's one form of metadata: data types uint8, int16, uint16 and
// float32; a regular chunk grid; default or v2 chunk keys; the codecs bytes, gzip, zstd, blosc
// and crc32c, and sharding_indexed around them. Throws ImportError naming what it does not know.
class ZarrFormat3 {
public:
    static ZarrArrayMetadata Translate(const nlohmann::json& array, const std::string& source);
};

} // namespace Corvane
