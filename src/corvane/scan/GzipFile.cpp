/*
 * Wraps a zlib read handle that the object owns from constructor to destructor. Reads move forward
 * through one stream, and SkipRest continues from where Read stopped. Failures do not throw: they
 * shorten the counts, and Problem, asked after the reads, tells a damaged stream from a finished
 * one.
 */
#include "GzipFile.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace Corvane {

namespace {

// One mebibyte, used both for zlib's buffer and for each step of SkipRest.
const std::size_t ChunkBytes = std::size_t(1) << 20;

gzFile Open(const std::filesystem::path& path) {
#ifdef _WIN32
    // Paths are wide strings on Windows, which plain gzopen does not take.
    return gzopen_w(path.c_str(), "rb");
#else
    return gzopen(path.c_str(), "rb");
#endif
}

} // namespace

GzipFile::GzipFile(const std::filesystem::path& path)
    : m_name(path.string()), m_handle(Open(path)) {
    if (m_handle != nullptr) {
        // zlib accepts a buffer size only before the first read.
        gzbuffer(m_handle, static_cast<unsigned int>(ChunkBytes));
    }
}

GzipFile::~GzipFile() {
    if (m_handle != nullptr) {
        gzclose(m_handle);
    }
}

bool GzipFile::IsCompressed() const {
    return m_handle != nullptr && gzdirect(m_handle) == 0;
}

std::uint64_t GzipFile::Read(unsigned char* destination, std::size_t count) {
    std::uint64_t total = 0;
    while (m_handle != nullptr && count > 0) {
        // gzread returns its count as an int, so larger requests are split: 3221225472 bytes are
        // read as 2147483647 and then 1073741825.
        const unsigned int wanted =
            static_cast<unsigned int>(std::min<std::size_t>(count, INT_MAX));
        const int read = gzread(m_handle, destination, wanted);
        // Zero is the end of the data and -1 an error; neither may be added to the total.
        if (read <= 0) {
            break;
        }
        total += static_cast<std::uint64_t>(read);
        destination += read;
        count -= static_cast<std::size_t>(read);
        if (static_cast<unsigned int>(read) < wanted) {
            break;
        }
    }
    return total;
}

std::uint64_t GzipFile::SkipRest() {
    std::vector<unsigned char> chunk(ChunkBytes);
    std::uint64_t total = 0;
    while (true) {
        const std::uint64_t read = Read(chunk.data(), chunk.size());
        total += read;
        // Only a short read ends the loop. Data that ends exactly on a chunk boundary takes one
        // more read, which returns 0.
        if (read < chunk.size()) {
            return total;
        }
    }
}

std::string GzipFile::Problem() const {
    if (m_handle == nullptr) {
        return "cannot be opened";
    }
    int code = Z_OK;
    const char* text = gzerror(m_handle, &code);
    if (code == Z_OK) {
        return {};
    }
    // zlib puts the file's name before its words ("unexpected end of file" for a stream cut
    // short); the caller names the file itself.
    std::string problem = text != nullptr && *text != '\0' ? text : "damaged compressed data";
    // "a.gz: unexpected end of file" becomes "unexpected end of file" when the path is a.gz; text
    // without that prefix is returned whole.
    const std::string prefix = m_name + ": ";
    return problem.compare(0, prefix.size(), prefix) == 0 ? problem.substr(prefix.size()) : problem;
}

} // namespace Corvane
