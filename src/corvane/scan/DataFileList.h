#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Corvane {

// The files a MetaImage or detached NRRD header names for its voxels: one file, "LIST" with the
// names on the header's lines that follow, or a pattern "NAME%03d.raw FIRST LAST STEP" (MetaImage's
// ElementDataFile, NRRD's data file). Each is checked before the libraries open it, so that a
// missing file, a fifo or a device never reaches them.
class DataFileList {
public:
    // value: the field's text; followingLines: the header's lines after it; folder: where
    // relative names lie; source names the header in messages. Throws ImportError for a pattern
    // that is not one whole number in a name, or a file that is missing or not a regular file.
    static std::vector<std::filesystem::path> Named(const std::string& value,
                                                    const std::vector<std::string>& followingLines,
                                                    const std::filesystem::path& folder,
                                                    const std::string& source);
    // The header's lines after the first one whose key (before the separator) is key.
    static std::vector<std::string> LinesAfter(const std::filesystem::path& header,
                                               const std::string& key, char separator);
};

} // namespace Corvane
