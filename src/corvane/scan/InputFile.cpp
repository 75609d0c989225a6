/*
 * Checks paths before the import reads or writes them: inputs have to be regular files, and the
 * output must not be one of the files being read. The file system is asked through the error_code
 * overloads, so a failed lookup becomes a false or an ImportError rather than a filesystem_error.
 */
#include "InputFile.h"

#include "ImportError.h"

#include <system_error>

namespace Corvane {

void InputFile::RequireRegular(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // status follows links, so a link whose target is gone counts as missing. A lookup that yields
    // no type at all ends here too.
    if (!std::filesystem::exists(status)) {
        throw ImportError("no such file: " + path.string());
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw ImportError(path.string() + " is " + KindOf(status) +
                          ", not a regular file; only regular files are read");
    }
}

std::string InputFile::KindOf(const std::filesystem::file_status& status) {
    switch (status.type()) {
    case std::filesystem::file_type::directory:
        return "a folder";
    case std::filesystem::file_type::fifo:
        return "a fifo";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
        return "a device";
    case std::filesystem::file_type::socket:
        return "a socket";
    // Comes up only for a status taken from the link itself (symlink_status);
    // std::filesystem::status reports the target.
    case std::filesystem::file_type::symlink:
        return "a symbolic link";
    default:
        return "a special file";
    }
}

bool InputFile::SameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
    // Device and inode on POSIX; false when either is missing.
    std::error_code error;
    return std::filesystem::equivalent(first, second, error) && !error;
}

// Compares files rather than path texts, so another spelling or a link to the scan is caught. An
// output that does not exist yet matches nothing and passes.
void InputFile::RequireApartFromScan(const std::filesystem::path& output,
                                     const std::string& outputName,
                                     const std::filesystem::path& scan,
                                     const std::vector<std::filesystem::path>& files) {
    if (SameFile(output, scan)) {
        throw ImportError(outputName + " is the scan itself; it is left alone");
    }
    // The scan's path alone is not enough: it may be a folder, or a header whose voxels lie in
    // another file.
    for (const std::filesystem::path& file : files) {
        if (SameFile(output, file)) {
            throw ImportError(outputName + " is " + file.string() +
                              ", which the scan reads; it is left alone");
        }
    }
}

} // namespace Corvane
