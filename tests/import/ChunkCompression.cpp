/*
 * Compresses byte buffers in one call each with zlib, Zstandard or Blosc. Each method allocates
 * the largest size its codec may need, compresses into it and cuts the buffer to the length
 * actually written.
 */
#include "ChunkCompression.h"

#include <blosc.h>
#include <zlib.h>
#include <zstd.h>

namespace Corvane::Testing {

ChunkCompression::Bytes ChunkCompression::Deflated(const Bytes& bytes, int windowBits) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is asked for after deflateInit2. With that
    // much room a single Z_FINISH call completes the stream.
    Bytes out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
    stream.next_in = const_cast<unsigned char*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

ChunkCompression::Bytes ChunkCompression::Zstd(const Bytes& bytes) {
    Bytes out(ZSTD_compressBound(bytes.size()));
    out.resize(ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3));
    return out;
}

ChunkCompression::Bytes ChunkCompression::Blosc(const Bytes& bytes, const char* inner,
                                                std::size_t typeSize) {
    Bytes out(bytes.size() + BLOSC_MAX_OVERHEAD);
    // Level 5, byte shuffle, automatic block size and one thread; the ctx variant needs no
    // blosc_init.
    const int written = blosc_compress_ctx(5, 1, typeSize, bytes.size(), bytes.data(), out.data(),
                                           out.size(), inner, 0, 1);
    out.resize(static_cast<std::size_t>(written));
    return out;
}

} // namespace Corvane::Testing
