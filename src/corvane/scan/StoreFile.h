#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace Corvane {

// A file of an OME-Zarr store being written (metadata or a chunk), written whole. A failure, a
// full disk's too, throws ImportError with one line: "cannot write FILE: " and the system's reason.
class StoreFile {
public:
    static void Write(const std::filesystem::path& file, const void* bytes, std::size_t count);
    static void Write(const std::filesystem::path& file, const std::string& text);
};

} // namespace Corvane
