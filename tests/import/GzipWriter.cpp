/*
 * Compresses a string into one gzip file with a single zlib write, and reports a failure to open,
 * write or close as one exception.
 */
#include "GzipWriter.h"

#include <zlib.h>

#include <stdexcept>

namespace Corvane::Testing {

void GzipWriter::Write(const std::filesystem::path& file, const std::string& bytes) {
    gzFile handle = gzopen(file.string().c_str(), "wb");
    const bool written = handle != nullptr &&
                         gzwrite(handle, bytes.data(), static_cast<unsigned int>(bytes.size())) ==
                             static_cast<int>(bytes.size());
    // An opened handle is closed even after a short write, and closing can itself fail, because it
    // flushes what zlib still buffers.
    if (handle == nullptr || gzclose(handle) != Z_OK || !written) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace Corvane::Testing
