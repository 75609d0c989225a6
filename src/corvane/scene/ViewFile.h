#pragma once

#include "corvane/scene/ViewSettings.h"

#include <ctime>
#include <filesystem>
#include <string>

namespace Corvane {

// A view as a JSON file: what `v` writes and --view reads. Numbers are written so that they read
// back to the same bits, so a view renders to the picture it was saved from.
class ViewFile {
public:
    // corvane-view-YYYYMMDD-HHMMSS.json
    static std::string NameFor(const std::tm& time);
    static std::string ToText(const ViewSettings& view);
    // Throws std::runtime_error with one line naming what is wrong.
    static ViewSettings FromText(const std::string& text);
    // Writes to the first free name of NameFor(time) in directory (never over a file) and returns
    // the path; throws std::runtime_error with one line.
    static std::filesystem::path Save(const std::filesystem::path& directory, const std::tm& time,
                                      const ViewSettings& view);
    // Throws std::runtime_error with one line: "view file PATH: why".
    static ViewSettings Read(const std::filesystem::path& path);
};

} // namespace Corvane
