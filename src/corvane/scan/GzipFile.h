#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace Corvane {

// A file read through zlib: gzip-compressed data, told by its magic bytes, comes out
// uncompressed, and any other file as it is.
class GzipFile {
public:
    explicit GzipFile(const std::filesystem::path& path);
    ~GzipFile();
    GzipFile(const GzipFile&) = delete;
    GzipFile& operator=(const GzipFile&) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    bool IsCompressed() const;
    // Reads up to count bytes; a damaged or cut-off stream ends the count where it breaks.
    std::uint64_t Read(unsigned char* destination, std::size_t count);
    // Reads to the end and counts what was there.
    std::uint64_t SkipRest();
    // Why the reads ended short of the stream's end ("unexpected end of file", "invalid
    // distance too far back"); empty when they did not.
    std::string Problem() const;

private:
    std::string m_name;
    gzFile m_handle;
};

} // namespace Corvane
