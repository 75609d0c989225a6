/*
 * Writes a block of bytes to a file in one go, replacing what the file held; the text overload
 * passes its characters to the byte one.
 */
#include "StoreFile.h"

#include "ImportError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Corvane {

void StoreFile::Write(const std::filesystem::path& file, const void* bytes, std::size_t count) {
    std::FILE* stream = std::fopen(file.string().c_str(), "wb");
    if (stream == nullptr) {
        throw ImportError("cannot write " + file.string() + ": " + std::strerror(errno));
    }
    const bool written = std::fwrite(bytes, 1, count, stream) == count;
    // Kept before the close, which can overwrite errno and so hide why the write itself failed.
    const int writeError = errno;
    // A full disk often shows only when the buffer is flushed, at the close.
    const bool closed = std::fclose(stream) == 0;
    if (!written || !closed) {
        throw ImportError("cannot write " + file.string() + ": " +
                          std::strerror(written ? errno : writeError));
    }
}

void StoreFile::Write(const std::filesystem::path& file, const std::string& text) {
    Write(file, text.data(), text.size());
}

} // namespace Corvane
