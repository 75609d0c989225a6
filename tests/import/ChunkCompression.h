#pragma once

#include <cstddef>
#include <vector>

namespace Corvane::Testing {

// Chunks compressed with the codec libraries themselves, as other Zarr writers store them.
class ChunkCompression {
public:
    using Bytes = std::vector<unsigned char>;

    // zlib framing at MAX_WBITS, gzip at 16 + MAX_WBITS.
    static Bytes Deflated(const Bytes& bytes, int windowBits);
    static Bytes Zstd(const Bytes& bytes);
    // inner: lz4, zstd or zlib; byte-shuffled by typeSize.
    static Bytes Blosc(const Bytes& bytes, const char* inner, std::size_t typeSize);
};

} // namespace Corvane::Testing
