#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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
    // Throws ImportError when output is scan or one of the files it reads: writing there would
    // destroy the scan. outputName is how the message names the output ("--output FILE").
    static void RequireApartFromScan(const std::filesystem::path& output,
                                     const std::string& outputName,
                                     const std::filesystem::path& scan,
                                     const std::vector<std::filesystem::path>& files);
};

} // namespace Corvane
