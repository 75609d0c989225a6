/*
 * Walks a folder tree and turns each entry into one string in a sorted map, so two states of the
 * folder can be compared with ==.
 */
#include "support/FolderSnapshot.h"

#include "support/ChildProcess.h"

namespace Corvane::Testing {

std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).generic_string();
        // Describes the link itself; status() would report the target's kind and the link branch
        // would not be reached.
        const std::filesystem::file_status status = entry.symlink_status();
        if (std::filesystem::is_symlink(status)) {
            contents[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        } else if (std::filesystem::is_regular_file(status)) {
            contents[name] = "file " + ReadFile(entry.path());
        } else {
            // Directories land here, so an empty one that appears or goes still changes the map.
            contents[name] = "kind " + std::to_string(static_cast<int>(status.type()));
        }
    }
    return contents;
}

} // namespace Corvane::Testing
