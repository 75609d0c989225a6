#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace Corvane::Testing {

// What every path below a folder holds: its kind, and a regular file's bytes or a link's target,
// keyed by the path relative to the folder. Links are not followed, so a file changed through one
// shows as its own change. Two snapshots compare equal when nothing below the folder changed.
std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder);

} // namespace Corvane::Testing
