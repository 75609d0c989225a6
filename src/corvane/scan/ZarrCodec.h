#pragma once

#include "JsonLibrary.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Corvane {

// The compressors a Zarr v2 array may name, through the libraries that define them: none (null),
// zlib, gzip, zstd, and blosc with lz4, zstd or zlib inside. Built from the array's "compressor"
// entry; throws ImportError naming what it does not know.
class ZarrCodec {
public:
    explicit ZarrCodec(const nlohmann::json& compressor);
    // Blosc holding zstd, bit-shuffled: what the importer writes.
    static nlohmann::json BloscZstd();

    // Throws std::runtime_error with the reason when the bytes do not decode to exactly
    // expectedBytes.
    std::vector<unsigned char> Decode(const std::vector<unsigned char>& stored,
                                      std::size_t expectedBytes) const;
    std::vector<unsigned char> Encode(const std::vector<unsigned char>& bytes,
                                      std::size_t typeSize) const;
    // Its description, for messages: "blosc/zstd", "gzip" and the like.
    const std::string& Name() const { return m_name; }

private:
    enum class Kind { None, Zlib, Gzip, Zstd, Blosc };

    Kind m_kind;
    std::string m_name;
    int m_level;
    std::string m_innerName;
    int m_shuffle;
};

} // namespace Corvane
