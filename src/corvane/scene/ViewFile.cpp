/*
 * Writes a view's settings as one JSON object and reads them back. FromText checks the format and
 * version first, then hands the root to a reader for each group of fields, and each fills its own
 * part of one ViewSettings; the first fault throws, so a half-read view never reaches the caller.
 * Unset optional parts are written as null, and the readers take null or a missing field as none,
 * which keeps files without them readable. A table of points goes through TableFile both ways.
 * Read adds the path to any std::runtime_error.
 */
#include "corvane/scene/ViewFile.h"

#include "corvane/platform/JsonText.h"
#include "corvane/scene/Camera.h"
#include "corvane/scene/CropBox.h"
#include "corvane/scene/FreshFile.h"
#include "corvane/scene/TableFile.h"
#include "corvane/scene/ViewFraming.h"
#include "corvane/scene/ViewportLayout.h"
#include "corvane/volume/ValueMapping.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace Corvane {

namespace {

using Json = nlohmann::json;

const char* const FormatName = "corvane-view";
// FromText refuses a file with a higher number. A field whose reader accepts its absence can be
// added without raising it.
const int FormatVersion = 1;
// Larger pictures than the renderer's framebuffers take anywhere.
const int LargestSide = 16384;
// Must match the number of enumerators in TransferTable: FromText casts any number up to this,
// less one, straight to the enum.
const int TableCount = 6;
// The entries of the widest table, a two-byte scan's.
const int DensityLimit = ValueMapping::WideEntries - 1;
const int MostSteps = 1000;
// A crosshair beyond the scan is taken to its nearest voxel when applied.
const long long LargestIndex = std::numeric_limits<int>::max();
// A view with a table of many thousand points takes a few megabytes.
const std::uintmax_t LargestFileBytes = 16 * 1024 * 1024;

[[noreturn]] void Invalid(const std::string& what) {
    throw std::runtime_error(what);
}

// A parent that is not an object is reported as lacking the field, so callers can pass whatever
// they found. The reference points into object and lasts only as long as it does.
const Json& Field(const Json& object, const char* name) {
    if (!object.is_object() || !object.contains(name)) {
        Invalid(std::string("no \"") + name + "\"");
    }
    return object.at(name);
}

// Whole numbers are taken as well as fractions; a number in quotes is not.
double Number(const Json& object, const char* name) {
    const Json& value = Field(object, name);
    if (!value.is_number() || !std::isfinite(value.get<double>())) {
        Invalid(std::string("\"") + name + "\" is not a finite number");
    }
    return value.get<double>();
}

// Both limits are allowed values. A number written 3.0 is refused, since the parser keeps it as a
// fraction. The comparison is made in long long before the cast, so 4294967297 is refused instead
// of being cut down to 1.
int Integer(const Json& object, const char* name, int lowest, int highest) {
    const Json& value = Field(object, name);
    if (!value.is_number_integer() || value.get<long long>() < lowest ||
        value.get<long long>() > highest) {
        Invalid(std::string("\"") + name + "\" is not a whole number from " +
                std::to_string(lowest) + " to " + std::to_string(highest));
    }
    return static_cast<int>(value.get<long long>());
}

float Float(const Json& object, const char* name) {
    return static_cast<float>(Number(object, name));
}

// Takes exactly three finite numbers. Length and direction are left to the callers, which hold the
// eye, the up vector and the clip normal to different rules.
Vector3 Point(const Json& object, const char* name) {
    const Json& value = Field(object, name);
    if (!value.is_array() || value.size() != 3) {
        Invalid(std::string("\"") + name + "\" is not three numbers");
    }
    float coordinates[3] = {0.0f, 0.0f, 0.0f};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (!value[axis].is_number() || !std::isfinite(value[axis].get<double>())) {
            Invalid(std::string("\"") + name + "\" is not three finite numbers");
        }
        coordinates[axis] = value[axis].get<float>();
    }
    return Vector3(coordinates[0], coordinates[1], coordinates[2]);
}

Json ToJson(const Vector3& point) {
    return Json::array({point.x, point.y, point.z});
}

void ReadSize(const Json& root, ViewSettings& view) {
    const Json& size = Field(root, "size");
    // The order of the tests matters: the list and its length come before the indexing, and the
    // whole-number tests before the numbers are fetched.
    if (!size.is_array() || size.size() != 2 || !size[0].is_number_integer() ||
        !size[1].is_number_integer() || size[0].get<long long>() < 1 ||
        size[1].get<long long>() < 1 || size[0].get<long long>() > LargestSide ||
        size[1].get<long long>() > LargestSide) {
        Invalid("\"size\" is not a width and a height from 1 to " + std::to_string(LargestSide));
    }
    view.width = size[0].get<int>();
    view.height = size[1].get<int>();
}

void ReadDensityWindow(const Json& root, ViewSettings& view) {
    const Json& window = Field(root, "densityWindow");
    // The middle drag may take the window's ends a little past the table's; the table clips them.
    view.densityWindowMin = Integer(window, "min", -DensityLimit, 2 * DensityLimit);
    view.densityWindowMax = Integer(window, "max", -DensityLimit, 2 * DensityLimit);
    view.densityWindowWidth = Integer(window, "width", 0, 2 * DensityLimit);
    // Equal ends are refused too, so the window spans at least one density. "width" is held only
    // to its own range and is not compared with the two ends.
    if (view.densityWindowMin >= view.densityWindowMax) {
        Invalid("\"densityWindow\": \"min\" is not below \"max\"");
    }
}

// A window in the scan's units; null, or absent in files from before it, for none. The exact
// window is the one the entries were rounded from, which a scan's still tables follow; the slice
// window is the slice views' own.
std::optional<WindowLevel> ReadWindowLevel(const Json& root, const char* name) {
    // WindowLevelJson writes null for no window, so null and a missing field must mean the same
    // here.
    if (!root.contains(name) || root.at(name).is_null()) {
        return std::nullopt;
    }
    const Json& window = root.at(name);
    const double width = Number(window, "width");
    if (!(width > 0.0)) {
        Invalid(std::string("\"") + name + "\": \"width\" is not above 0");
    }
    return WindowLevel(Number(window, "level"), width);
}

Json WindowLevelJson(const std::optional<WindowLevel>& window) {
    // An empty Json is null, so the field is always in the file and ReadWindowLevel turns it back
    // into no window.
    return window ? Json{{"level", window->Level()}, {"width", window->Width()}} : Json();
}

void ReadAnimation(const Json& root, ViewSettings& view) {
    const Json& animation = Field(root, "animation");
    // Read before "clock", which is measured against it: with a sweep of 8 seconds a clock of 8
    // passes and 8.5 is refused.
    view.animationTime = Float(animation, "sweepSeconds");
    if (view.animationTime <= 0.0f) {
        Invalid("\"sweepSeconds\" is not positive");
    }
    const Json& paused = Field(animation, "paused");
    if (!paused.is_boolean()) {
        Invalid("\"paused\" is not true or false");
    }
    view.paused = paused.get<bool>();
    view.clock = Float(animation, "clock");
    if (view.clock < 0.0f || view.clock > view.animationTime) {
        Invalid("\"clock\" is not within the sweep");
    }
    // Only the sign counts, so the direction is always exactly 1 or -1: -0.2 becomes -1, and 0
    // becomes 1.
    view.clockDirection = Float(animation, "direction") < 0.0f ? -1.0f : 1.0f;
    const Json& alpha = Field(animation, "alpha");
    // The loop below stores one entry for each number in the list, so the count has to match the
    // table's before it starts.
    if (!alpha.is_array() || alpha.size() != ViewSettings::TableEntries) {
        Invalid("\"alpha\" is not " + std::to_string(ViewSettings::TableEntries) + " numbers");
    }
    for (std::size_t index = 0; index < alpha.size(); ++index) {
        // Negating the comparison with 0 also refuses a number that compares false with
        // everything, which a plain "less than 0" would let through.
        if (!alpha[index].is_number() || !(alpha[index].get<double>() >= 0.0) ||
            alpha[index].get<double>() > 1.0) {
            Invalid("\"alpha\" holds a value outside 0 to 1");
        }
        view.animatedAlpha[index] = alpha[index].get<float>();
    }
}

void ReadCamera(const Json& root, ViewSettings& view) {
    const Json& camera = Field(root, "camera");
    view.cameraPosition = Point(camera, "position");
    view.cameraUp = Point(camera, "up");
    view.cameraDistance = Float(camera, "distance");
    if (view.cameraDistance < Camera::NearestDistance ||
        view.cameraDistance > Camera::FarthestDistance) {
        Invalid("\"distance\" is not within the zoom's limits");
    }
    // Three ties between the fields: the eye lies at "distance" from the origin, "up" has length
    // 1, and the two are perpendicular. The first and last tolerances grow with the distance, so
    // they are equally strict at any zoom: at distance 2 the eye may be off by 0.002, and an eye
    // at 2.001 passes.
    if (std::fabs(view.cameraPosition.Length() - view.cameraDistance) >
            1e-3f * view.cameraDistance ||
        std::fabs(view.cameraUp.Length() - 1.0f) > 1e-3f ||
        std::fabs(view.cameraUp.Dot(view.cameraPosition)) > 1e-3f * view.cameraDistance) {
        Invalid("\"camera\" is not an eye at its distance with an upright unit \"up\"");
    }
}

// The framing came with the pan; files from before it mean none.
void ReadFraming(const Json& root, ViewSettings& view) {
    // Returning here leaves the magnification and pan that a new ViewSettings starts with.
    if (!root.contains("framing") || root.at("framing").is_null()) {
        return;
    }
    const Json& framing = root.at("framing");
    view.magnification = Float(framing, "magnification");
    // A magnification of 1 is the least allowed, so a file can enlarge the picture but not shrink
    // it.
    if (!(view.magnification >= 1.0f && view.magnification <= ViewFraming::LargestMagnification)) {
        Invalid("\"magnification\" is not within the zoom's limits");
    }
    const Json& pan = Field(framing, "pan");
    // The limit holds for either sign, and both numbers are tested before pan is set.
    if (!pan.is_array() || pan.size() != 2 || !pan[0].is_number() || !pan[1].is_number() ||
        !(std::fabs(pan[0].get<double>()) <= ViewFraming::LargestPan) ||
        !(std::fabs(pan[1].get<double>()) <= ViewFraming::LargestPan)) {
        Invalid("\"pan\" is not two numbers within the pan's limits");
    }
    view.pan = {pan[0].get<float>(), pan[1].get<float>()};
}

// Both fields came with the slice views; files from before them, and a null crosshair, mean the
// single view and the volume's centre.
void ReadSliceViews(const Json& root, ViewSettings& view) {
    if (root.contains("layout")) {
        const Json& name = root.at("layout");
        // Null is not taken as missing here, unlike for the crosshair: it is no text, so it gives
        // no layout and is refused along with unknown names.
        const std::optional<ViewLayout> layout =
            name.is_string() ? ViewportLayout::FromName(name.get<std::string>()) : std::nullopt;
        if (!layout) {
            Invalid("\"layout\" is not single, quad, axial, coronal or sagittal");
        }
        view.layout = *layout;
    }
    if (root.contains("crosshair") && !root.at("crosshair").is_null()) {
        const Json& point = root.at("crosshair");
        if (!point.is_array() || point.size() != 3) {
            Invalid("\"crosshair\" is not three voxel indices");
        }
        // Filled apart from the view and handed over only when all three indices have passed. The
        // upper limit is int's own, so fetching each as an int loses nothing.
        std::array<int, 3> voxel{};
        for (std::size_t axis = 0; axis < voxel.size(); ++axis) {
            if (!point[axis].is_number_integer() || point[axis].get<long long>() < 0 ||
                point[axis].get<long long>() > LargestIndex) {
                Invalid("\"crosshair\" is not three voxel indices");
            }
            voxel[axis] = point[axis].get<int>();
        }
        view.crosshair = voxel;
    }
}

// The cuts came with the crop box; files without them, and nulls, mean no cut. The box is checked
// as --crop checks it.
void ReadCuts(const Json& root, ViewSettings& view) {
    if (root.contains("crop") && !root.at("crop").is_null()) {
        const Json& box = root.at("crop");
        std::array<float, 6> fractions{};
        if (!box.is_array() || box.size() != fractions.size()) {
            Invalid("\"crop\" is not six fractions");
        }
        for (std::size_t index = 0; index < fractions.size(); ++index) {
            if (!box[index].is_number() || !std::isfinite(box[index].get<double>())) {
                Invalid("\"crop\" is not six fractions");
            }
            fractions[index] = box[index].get<float>();
        }
        // The six numbers are the lower corner's three and then the upper corner's three, the
        // order in which ToText writes view.crop back.
        const CropBox::Fractions lower = {fractions[0], fractions[1], fractions[2]};
        const CropBox::Fractions upper = {fractions[3], fractions[4], fractions[5]};
        // An empty text means the box has no fault; otherwise the text becomes the end of the
        // message.
        const std::string fault = CropBox::Fault(lower, upper);
        if (!fault.empty()) {
            Invalid("\"crop\": " + fault);
        }
        view.crop = fractions;
    }
    if (root.contains("clipPlane") && !root.at("clipPlane").is_null()) {
        const Json& plane = root.at("clipPlane");
        // Built up on the side, so the view gets a plane only once its normal, offset and side
        // have all been read. The normal must have length 1 within 0.001; the offset need only be
        // finite.
        ViewSettings::Plane saved;
        saved.normal = Point(plane, "normal");
        if (std::fabs(saved.normal.Length() - 1.0f) > 1e-3f) {
            Invalid("\"normal\" is not a unit vector");
        }
        saved.offset = Float(plane, "offset");
        const Json& flipped = Field(plane, "flipped");
        if (!flipped.is_boolean()) {
            Invalid("\"flipped\" is not true or false");
        }
        saved.flipped = flipped.get<bool>();
        view.clipPlane = saved;
    }
}

// A table of points came with table files; files without one, and null, mean the numbered table.
void ReadPoints(const Json& root, ViewSettings& view) {
    if (!root.contains("points") || root.at("points").is_null()) {
        return;
    }
    try {
        // TableFile reads text, so the parsed part is written out again and parsed a second time.
        // In return a table inside a view meets the same checks as one in a table file. "table"
        // names it when it has no name of its own.
        view.points = TableFile::FromObjectText(root.at("points").dump(), "table");
    } catch (const std::runtime_error& failure) {
        // Messages nest from the outside in: the path from Read, then "points", then what
        // TableFile found.
        Invalid(std::string("\"points\": ") + failure.what());
    }
}

} // namespace

std::string ViewFile::NameFor(const std::tm& time) {
    char name[64];
    std::strftime(name, sizeof name, "corvane-view-%Y%m%d-%H%M%S.json", &time);
    return name;
}

std::string ViewFile::ToText(const ViewSettings& view) {
    // Each float is widened to a double, so 0.93f is written 0.9300000071525574. That is longer
    // than needed but reads back to the same float.
    Json alpha = Json::array();
    for (const float value : view.animatedAlpha) {
        alpha.push_back(value);
    }
    // A braced list whose entries are all pairs starting with a text becomes an object, and any
    // other becomes a list, so "size" is a list of two numbers. "table" counts from 1, as the keys
    // do: Skin, 1 in the enum, is written 2, and FromText takes the one off again.
    const Json root = {{"format", FormatName},
                       {"version", FormatVersion},
                       {"size", {view.width, view.height}},
                       {"table", static_cast<int>(view.table) + 1},
                       {"densityWindow",
                        {{"min", view.densityWindowMin},
                         {"max", view.densityWindowMax},
                         {"width", view.densityWindowWidth}}},
                       {"exactWindow", WindowLevelJson(view.exactWindow)},
                       {"sliceWindow", WindowLevelJson(view.sliceWindow)},
                       {"step", view.step},
                       {"steps", view.steps},
                       {"animation",
                        {{"sweepSeconds", view.animationTime},
                         {"paused", view.paused},
                         {"clock", view.clock},
                         {"direction", view.clockDirection},
                         {"alpha", alpha}}},
                       {"camera",
                        {{"position", ToJson(view.cameraPosition)},
                         {"up", ToJson(view.cameraUp)},
                         {"distance", view.cameraDistance}}},
                       {"framing", {{"magnification", view.magnification}, {"pan", view.pan}}},
                       {"layout", ViewportLayout::Name(view.layout)},
                       {"crosshair", view.crosshair ? Json(*view.crosshair) : Json()},
                       {"crop", view.crop ? Json(*view.crop) : Json()},
                       {"clipPlane", view.clipPlane
                                         ? Json{{"normal", ToJson(view.clipPlane->normal)},
                                                {"offset", view.clipPlane->offset},
                                                {"flipped", view.clipPlane->flipped}}
                                         : Json()}};
    // A table of points when one is shown, else null.
    Json saved = root;
    // Parsing ObjectText back into Json makes the table part of this object and keeps the short
    // decimals TableFile writes, unlike the other floats here.
    saved["points"] = view.points ? Json::parse(TableFile::ObjectText(*view.points)) : Json();
    // The dump sorts the keys by name, so the file's order is not the one above. The readers look
    // fields up by name and do not mind.
    return saved.dump(2) + "\n";
}

ViewSettings ViewFile::FromText(const std::string& text) {
    const Json root = JsonText::Parse(text);
    // A "format" that is not a text compares unequal and is refused like a wrong one.
    if (!root.is_object() || !root.contains("format") || root.at("format") != FormatName) {
        Invalid(std::string("not a view (no \"format\": \"") + FormatName + "\")");
    }
    // Tested before the other fields, so a newer file is reported as such and not by the first
    // field that has changed. Versions 2 to 1000 get this message; beyond 1000 Integer refuses the
    // number itself.
    if (Integer(root, "version", 1, 1000) > FormatVersion) {
        Invalid("written by a newer Corvane (version " + root.at("version").dump() + ")");
    }
    // The readers do not use each other's fields, so their order only decides which fault is
    // reported when a file has several.
    ViewSettings view;
    ReadSize(root, view);
    view.table = static_cast<TransferTable>(Integer(root, "table", 1, TableCount) - 1);
    ReadPoints(root, view);
    ReadDensityWindow(root, view);
    view.exactWindow = ReadWindowLevel(root, "exactWindow");
    view.sliceWindow = ReadWindowLevel(root, "sliceWindow");
    // Only has to be finite, whereas "steps" is held to a range in which 0 is allowed.
    view.step = Float(root, "step");
    view.steps = Integer(root, "steps", 0, MostSteps);
    ReadAnimation(root, view);
    ReadCamera(root, view);
    ReadFraming(root, view);
    ReadSliceViews(root, view);
    ReadCuts(root, view);
    return view;
}

std::filesystem::path ViewFile::Save(const std::filesystem::path& directory, const std::tm& time,
                                     const ViewSettings& view) {
    // As with a table, the text is complete before a file is created, and a short write is
    // reported to Create as false.
    const std::string text = ToText(view);
    return FreshFile::Create(directory, NameFor(time), "the view", [&text](std::FILE* file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
}

ViewSettings ViewFile::Read(const std::filesystem::path& path) {
    try {
        // JsonText gets the size limit along with the path. A std::runtime_error from reading,
        // parsing or checking leaves here with the path in front; other exceptions pass unchanged.
        return FromText(JsonText::ReadFile(path, LargestFileBytes));
    } catch (const std::runtime_error& failure) {
        throw std::runtime_error("view file " + path.string() + ": " + failure.what());
    }
}

} // namespace Corvane
