/*
 * Runs a compressed stream through zlib from a given offset to its end mark, adding up the bytes
 * it yields and dropping them. Two buffers of ChunkBytes are reused throughout, so memory stays
 * the same however large the volume is. The status that ends the loop decides what problem says.
 */
#include "DeflatedBytes.h"

#include <zlib.h>

#include <fstream>
#include <vector>

namespace Corvane {

namespace {

const std::size_t ChunkBytes = std::size_t(1) << 20;
// zlib's window bits for a stream with a zlib or a gzip frame, told by its first bytes, as
// MetaIO reads it.
const int EitherFrame = 15 + 32;

} // namespace

DeflatedBytes::Count DeflatedBytes::Inflate(const std::filesystem::path& file,
                                            std::uint64_t offset) {
    Count count;
    std::ifstream stream(file, std::ios::binary);
    stream.seekg(static_cast<std::streamoff>(offset));
    z_stream inflater{};
    // A stream that failed to open or seek skips inflateInit2, so this early return has no zlib
    // state to release.
    if (!stream || inflateInit2(&inflater, EitherFrame) != Z_OK) {
        count.problem = "cannot be read";
        return count;
    }
    std::vector<unsigned char> input(ChunkBytes);
    std::vector<unsigned char> output(ChunkBytes);
    int status = Z_OK;
    while (status == Z_OK) {
        // More is read only once zlib has used up the last chunk, as one chunk of input can fill
        // the output many times.
        if (inflater.avail_in == 0) {
            stream.read(reinterpret_cast<char*>(input.data()),
                        static_cast<std::streamsize>(input.size()));
            inflater.next_in = input.data();
            inflater.avail_in = static_cast<unsigned int>(stream.gcount());
            if (inflater.avail_in == 0) {
                break;
            }
        }
        inflater.next_out = output.data();
        inflater.avail_out = static_cast<unsigned int>(output.size());
        status = inflate(&inflater, Z_NO_FLUSH);
        count.bytes += output.size() - inflater.avail_out;
        status = status == Z_BUF_ERROR && inflater.avail_in == 0 ? Z_OK : status;
    }
    if (status != Z_STREAM_END) {
        // Z_OK here means that the file ran out before the end mark.
        count.problem = status == Z_OK
                            ? "the compressed voxels end early"
                            : std::string("the compressed voxels are damaged (") +
                                  (inflater.msg != nullptr ? inflater.msg : "zlib") + ")";
    }
    inflateEnd(&inflater);
    return count;
}

} // namespace Corvane
