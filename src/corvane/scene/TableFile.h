#pragma once

#include "corvane/scene/PointTable.h"

#include <ctime>
#include <filesystem>
#include <string>

namespace Corvane {

// A table as ParaView writes colour maps: a JSON list holding one object with "Name",
// "RGBPoints" (value, red, green, blue, ...) and "Points" (value, opacity, midpoint, sharpness,
// ...), values in the scan's units. The two lists may place their points apart; the table takes
// a point wherever either has one. Only straight lines are read: a midpoint other than 0.5 or a
// sharpness other than 0 is refused, and colours are mixed in RGB whatever "ColorSpace" says.
class TableFile {
public:
    // corvane-table-YYYYMMDD-HHMMSS.json
    static std::string NameFor(const std::tm& time);
    // The object alone, for a view file to hold, and the file's whole text.
    static std::string ObjectText(const PointTable& table);
    static std::string ToText(const PointTable& table);
    // fallbackName names a table whose object has no "Name". Throws std::runtime_error with one
    // line naming what is wrong.
    static PointTable FromText(const std::string& text, const std::string& fallbackName);
    static PointTable FromObjectText(const std::string& text, const std::string& fallbackName);
    // Throws std::runtime_error with one line: "table file PATH: why".
    static PointTable Read(const std::filesystem::path& path);
    // Writes to the first free name of NameFor(time) in directory (never over a file) and returns
    // the path; throws std::runtime_error with one line.
    static std::filesystem::path Save(const std::filesystem::path& directory, const std::tm& time,
                                      const PointTable& table);
};

} // namespace Corvane
