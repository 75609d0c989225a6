/*
 * Turns a table of points into JSON text and back. Reading parses the text down to one object,
 * checks its colour and opacity lists, then pools the values of both, sorts them, drops repeats
 * and interpolates each list at each pooled value, so every point gets a colour and an opacity.
 * Writing puts the table's points in both lists, so lists that were placed apart come out sharing
 * the same values once read and saved. Faults travel as std::runtime_error, and Read puts the path
 * in front of them.
 */
#include "corvane/scene/TableFile.h"

#include "corvane/platform/JsonText.h"
#include "corvane/scene/FreshFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace Corvane {

namespace {

using Json = nlohmann::json;

// Each list's points are this many numbers long.
const std::size_t Stride = 4;
// Written behind each opacity and demanded back on reading. Binary doubles hold 0.5 and 0 exactly,
// so the reader can compare with != and needs no tolerance.
const double LinearMidpoint = 0.5;
const double LinearSharpness = 0.0;
// Half a million points in each list, written a point to a line.
const std::uintmax_t LargestFileBytes = 64 * 1024 * 1024;

// The noreturn mark lets FromObject end in a handler that calls this and still return nothing on
// that path.
[[noreturn]] void Invalid(const std::string& what) {
    throw std::runtime_error(what);
}

// A float as the shortest decimal that reads back to it, so that 0.93f is written 0.93.
double Shortest(float number) {
    // 32 characters hold any float in its shortest form. Widening 0.93f straight to a double would
    // write 0.9300000071525574; going through the text gives the double nearest 0.93.
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, number);
    double shortest = number;
    std::from_chars(text, end.ptr, shortest);
    return shortest;
}

// Returns the list flat, value first in each group of four. What comes back is never empty, is
// whole groups of finite numbers and has strictly rising values; FromObject and Between index it
// without further checks.
std::vector<double> Numbers(const Json& object, const char* name) {
    if (!object.contains(name)) {
        Invalid(std::string("no \"") + name + "\"");
    }
    const Json& list = object.at(name);
    if (!list.is_array()) {
        Invalid(std::string("\"") + name + "\" is not a list of numbers");
    }
    if (list.empty()) {
        Invalid(std::string("\"") + name + "\" holds no points");
    }
    if (list.size() % Stride != 0) {
        Invalid(std::string("\"") + name + "\" is not groups of 4 numbers");
    }
    std::vector<double> numbers;
    for (const Json& number : list) {
        if (!number.is_number() || !std::isfinite(number.get<double>())) {
            Invalid(std::string("\"") + name + "\" holds something not a finite number");
        }
        numbers.push_back(number.get<double>());
    }
    // Starts at the second point and compares with the one before. An equal value is refused like
    // a falling one, so no value has two colours or two opacities.
    for (std::size_t point = Stride; point < numbers.size(); point += Stride) {
        if (!(numbers[point] > numbers[point - Stride])) {
            Invalid(std::string("\"") + name + "\": values do not rise at " +
                    Json(numbers[point]).dump());
        }
    }
    return numbers;
}

// number is what gets checked; value only tells the reader of the message which point is at fault.
// 0 and 1 themselves pass.
void CheckWithinUnit(const char* name, const char* what, double value, double number) {
    if (!(number >= 0.0 && number <= 1.0)) {
        Invalid(std::string("\"") + name + "\": " + what + " " + Json(number).dump() +
                " at value " + Json(value).dump() + " is outside 0 to 1");
    }
}

// Straight lines between a list's points, the ends' numbers beyond them; component 1 onwards.
// Values are read in rising order: cursor keeps the point the last one lay after, so that a whole
// table is read in one pass over the list.
double Between(const std::vector<double>& numbers, double value, std::size_t component,
               std::size_t& cursor) {
    // The two end cases also settle a list of a single point. Past them value lies strictly
    // between the first and last points, so cursor + Stride stays inside the list.
    if (value <= numbers.front()) {
        return numbers[component];
    }
    const std::size_t last = numbers.size() - Stride;
    if (value >= numbers[last]) {
        return numbers[last + component];
    }
    // Stops at the first point not below value. The cursor never moves back, so a lower value
    // asked for later would be measured from the wrong point.
    while (numbers[cursor + Stride] < value) {
        cursor += Stride;
    }
    // With opacity 0.2 at 100 and 0.6 at 300, value 150 gives t = 50 / 200 = 0.25 and so 0.2 + 0.4
    // * 0.25 = 0.3.
    const double t = (value - numbers[cursor]) / (numbers[cursor + Stride] - numbers[cursor]);
    return numbers[cursor + component] +
           (numbers[cursor + Stride + component] - numbers[cursor + component]) * t;
}

PointTable FromObject(const Json& object, const std::string& fallbackName) {
    if (!object.is_object()) {
        Invalid("not a list holding one table object");
    }
    // A missing "Name" falls back, but one that is there and not a text is refused.
    std::string name = fallbackName;
    if (object.contains("Name")) {
        if (!object.at("Name").is_string()) {
            Invalid("\"Name\" is not a text");
        }
        name = object.at("Name").get<std::string>();
    }
    const std::vector<double> colours = Numbers(object, "RGBPoints");
    const std::vector<double> opacities = Numbers(object, "Points");
    std::vector<double> values;
    for (std::size_t point = 0; point < colours.size(); point += Stride) {
        for (std::size_t channel = 1; channel < Stride; ++channel) {
            CheckWithinUnit("RGBPoints", "colour", colours[point], colours[point + channel]);
        }
        values.push_back(colours[point]);
    }
    for (std::size_t point = 0; point < opacities.size(); point += Stride) {
        CheckWithinUnit("Points", "opacity", opacities[point], opacities[point + 1]);
        if (opacities[point + 2] != LinearMidpoint || opacities[point + 3] != LinearSharpness) {
            Invalid("\"Points\": midpoint " + Json(opacities[point + 2]).dump() +
                    " and sharpness " + Json(opacities[point + 3]).dump() + " at value " +
                    Json(opacities[point]).dump() +
                    " are not straight lines (only 0.5 and 0 are read)");
        }
        values.push_back(opacities[point]);
    }
    // std::unique drops only neighbours that are equal, so the sort must come first; Between needs
    // the rising order too. Colours at 0 and 100 with opacities at 0 and 50 give points at 0, 50
    // and 100: the one at 50 mixes its colour halfway, the one at 100 keeps the opacity from 50.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::vector<PointTable::Point> points;
    // Each list has its own cursor because their points may lie apart. The three colour channels
    // share one, as they are read at the same value and the cursor stays put after the first.
    std::size_t opacityCursor = 0;
    std::size_t colourCursor = 0;
    for (const double value : values) {
        points.push_back({value, static_cast<float>(Between(opacities, value, 1, opacityCursor)),
                          Vector3(static_cast<float>(Between(colours, value, 1, colourCursor)),
                                  static_cast<float>(Between(colours, value, 2, colourCursor)),
                                  static_cast<float>(Between(colours, value, 3, colourCursor)))});
    }
    // std::invalid_argument is not a std::runtime_error, so without this a table the constructor
    // refuses would slip past Read's handler and lose the path.
    try {
        return PointTable(name, points);
    } catch (const std::invalid_argument& fault) {
        Invalid(fault.what());
    }
}

// A list with a point to a line, indented by indent.
std::string PointList(const std::vector<std::array<double, Stride>>& points,
                      const std::string& indent) {
    std::string text = "[";
    for (std::size_t point = 0; point < points.size(); ++point) {
        text += (point == 0 ? "\n" : ",\n") + indent + "  ";
        for (std::size_t number = 0; number < Stride; ++number) {
            text += (number == 0 ? "" : ", ") + Json(points[point][number]).dump();
        }
    }
    return text + "\n" + indent + "]";
}

// The name first and a point to a line, as people read and edit these files.
std::string ObjectWithIndent(const PointTable& table, const std::string& indent) {
    std::vector<std::array<double, Stride>> colours;
    std::vector<std::array<double, Stride>> opacities;
    for (const PointTable::Point& point : table.Points()) {
        colours.push_back({point.value, Shortest(point.colour.x), Shortest(point.colour.y),
                           Shortest(point.colour.z)});
        opacities.push_back(
            {point.value, Shortest(point.opacity), LinearMidpoint, LinearSharpness});
    }
    const std::string inner = indent + "  ";
    // Laid out by hand because dumping a whole object would sort its keys and put each number on a
    // line of its own. The name still goes through Json, which escapes quotes and backslashes in
    // it.
    return "{\n" + inner + "\"Name\": " + Json(table.Name()).dump() + ",\n" + inner +
           "\"ColorSpace\": \"RGB\",\n" + inner + "\"RGBPoints\": " + PointList(colours, inner) +
           ",\n" + inner + "\"Points\": " + PointList(opacities, inner) + "\n" + indent + "}";
}

} // namespace

std::string TableFile::NameFor(const std::tm& time) {
    // With a four-digit year the name takes 34 characters, well within the buffer. It is no finer
    // than a second, so two saves in one second ask for the same name.
    char name[64];
    std::strftime(name, sizeof name, "corvane-table-%Y%m%d-%H%M%S.json", &time);
    return name;
}

std::string TableFile::ObjectText(const PointTable& table) {
    return ObjectWithIndent(table, "");
}

// Wraps the object in the one-element list that FromText insists on; ObjectText alone is for
// FromObjectText.
std::string TableFile::ToText(const PointTable& table) {
    return "[\n  " + ObjectWithIndent(table, "  ") + "\n]\n";
}

// A list of several tables is refused rather than cut down to its first.
PointTable TableFile::FromText(const std::string& text, const std::string& fallbackName) {
    const Json root = JsonText::Parse(text);
    if (!root.is_array() || root.size() != 1) {
        Invalid("not a list holding one table object");
    }
    return FromObject(root[0], fallbackName);
}

PointTable TableFile::FromObjectText(const std::string& text, const std::string& fallbackName) {
    return FromObject(JsonText::Parse(text), fallbackName);
}

PointTable TableFile::Read(const std::filesystem::path& path) {
    try {
        // A table without a name takes the file's, less its extension: bone.json becomes bone.
        return FromText(JsonText::ReadFile(path, LargestFileBytes), path.stem().string());
    } catch (const std::runtime_error& failure) {
        throw std::runtime_error("table file " + path.string() + ": " + failure.what());
    }
}

std::filesystem::path TableFile::Save(const std::filesystem::path& directory, const std::tm& time,
                                      const PointTable& table) {
    // The whole text is made before Create is called, so a failure while building it leaves no
    // file behind. The callback reports a short write as false.
    const std::string text = ToText(table);
    return FreshFile::Create(directory, NameFor(time), "the table", [&text](std::FILE* file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
}

} // namespace Corvane
