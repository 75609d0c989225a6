#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Corvane {

// A file the import reads. Only regular files are opened: a fifo or a device would block the
// import or never end.
class InputFile {
public:
    // Throws ImportError unless path names a regular file (through links).
    static void RequireRegular(const std::filesystem::path& path);
    // What sits at path in words ("a fifo", "a device"), for messages.
    static std::string KindOf(const std::filesystem::file_status& status);
    // Whether both paths name the same file, compared by device and inode.
    static bool SameFile(const std::filesystem::path& first, const std::filesystem::path& second);
};

} // namespace Corvane
