/*
 * Opens an OME-Zarr folder as a list of resolution levels placed in patient space, and reads boxes
 * of voxels from them as scans. Opening goes from the group's metadata through the store's own
 * placement to each dataset, whose transformations are folded into one spacing and origin, and
 * ends by checking that the levels cover the same extent. Reading then needs only the level's
 * array and geometry kept from that step. Placement writes the same fields that opening looks for,
 * so the two have to change together.
 */
#include "OmeZarrStore.h"

#include "ImportError.h"
#include "SpacingLimits.h"
#include "ViewerGrid.h"
#include "ViewerGridResampler.h"

#include "corvane/platform/JsonText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

namespace Corvane {

namespace {

// Millimetres per unit of the units NGFF names that a scan may come in.
const std::map<std::string, double> MillimetresPer = {{"", 1.0},
                                                      {"millimeter", 1.0},
                                                      {"micrometer", 1.0e-3},
                                                      {"nanometer", 1.0e-6},
                                                      {"centimeter", 10.0},
                                                      {"meter", 1000.0},
                                                      {"angstrom", 1.0e-7}};

// Levels may round their sizes up or down: a level's extent is allowed this many of its voxels
// away from the finest level's.
const double ExtentSlackVoxels = 1.0 + 1.0e-6;

using Vector = VolumeGeometry::Vector;

// Anything but a list of numbers gives an empty vector, the same as a missing field. Callers tell
// by the size, so one bad entry discards the whole list.
std::vector<double> Numbers(const nlohmann::json& list) {
    std::vector<double> numbers;
    if (list.is_array()) {
        for (const nlohmann::json& number : list) {
            if (!number.is_number()) {
                return {};
            }
            numbers.push_back(number.get<double>());
        }
    }
    return numbers;
}

// The spatial axes' millimetres per unit, after checking the axes are z, y, x with at most a
// time and a channel axis before them.
double AxesUnit(const nlohmann::json& axes, std::size_t dimensions, const std::string& source) {
    std::string names;
    std::string unit;
    for (const nlohmann::json& axis : axes) {
        const std::string name = axis.is_object() ? axis.value("name", std::string()) : "";
        names += name;
        if (name == "x" || name == "y" || name == "z") {
            unit = axis.value("unit", std::string());
        }
    }
    // Each axis name is one letter, so the length of the joined names is also the number of axes,
    // and it has to match the array's.
    if ((names != "zyx" && names != "tczyx") || names.size() != dimensions) {
        throw ImportError(source + ": axes '" + names + "' for a " + std::to_string(dimensions) +
                          "-axis array (zyx, or tczyx with one time point and one channel, are "
                          "supported)");
    }
    // A missing unit is the empty string, which the table takes as millimetres.
    const auto found = MillimetresPer.find(unit);
    if (found == MillimetresPer.end()) {
        throw ImportError(source + ": unit '" + unit + "' is not a length the viewer knows");
    }
    return found->second;
}

// A dataset's scale and translation, as many numbers as the array has axes; the multiscale's own
// transformations apply after them.
void ApplyTransformations(const nlohmann::json& transformations, std::vector<double>& scale,
                          std::vector<double>& translation, const std::string& source) {
    // A missing field changes nothing: scale and translation stay as earlier calls left them.
    if (transformations.is_null()) {
        return;
    }
    if (!transformations.is_array()) {
        throw ImportError(source + ": 'coordinateTransformations' is not a list");
    }
    for (const nlohmann::json& transformation : transformations) {
        const std::string type =
            transformation.is_object() ? transformation.value("type", std::string()) : "";
        const std::vector<double> numbers = Numbers(transformation.value(type, nlohmann::json()));
        if ((type != "scale" && type != "translation") || numbers.size() != scale.size()) {
            throw ImportError(source + ": a coordinate transformation that is neither a scale "
                                       "nor a translation with one number per axis");
        }
        for (std::size_t axis = 0; axis < scale.size(); ++axis) {
            if (type == "scale") {
                // A scale also stretches the translation gathered so far, so the order of the list
                // counts. Scale 0.5 and translation 10 followed by scale 2 give scale 1 and
                // translation 20; adding the translation last would leave 10.
                scale[axis] *= numbers[axis];
                translation[axis] *= numbers[axis];
            } else {
                translation[axis] += numbers[axis];
            }
        }
    }
}

// Where the store's index axes lie. The defaults hold for a store without placement attributes:
// the viewer's own axes, unit lengths and an origin of zero.
struct StorePlacement {
    std::array<Vector, 3> axes = ViewerGrid::Axes();
    // What the stored direction's axes measured before they were made unit vectors.
    Vector axisLengths = {1.0, 1.0, 1.0};
    Vector origin{};
    bool hounsfieldUnits = false;
};

// The cosine between two axes taken as at right angles: what six decimals of a direction keep.
const double RightAngleSlack = 1.0e-5;

double Dot(const Vector& first, const Vector& second) {
    return first[0] * second[0] + first[1] * second[1] + first[2] * second[2];
}

// Positions beyond the farthest a patient lies overflow the grid arithmetic.
void RequireNear(const Vector& point, const std::string& what, const std::string& source) {
    if (!std::all_of(point.begin(), point.end(), SpacingLimits::WithinReach)) {
        throw ImportError(source + ": " + what + " lies beyond " +
                          std::to_string(static_cast<long long>(SpacingLimits::FarthestPosition)) +
                          " mm from the origin");
    }
}

// The importer's placement of the index axes in LPS. Axes are unit vectors at right angles in
// the viewer's grid arithmetic: their lengths go into the spacing, and a sheared grid is refused.
StorePlacement PlacementOf(const nlohmann::json& attributes, const std::string& source) {
    StorePlacement placement;
    const nlohmann::json corvane = attributes.value("corvane", nlohmann::json::object());
    if (!corvane.is_object()) {
        return placement;
    }
    const std::vector<double> direction = Numbers(corvane.value("direction", nlohmann::json()));
    const std::vector<double> origin = Numbers(corvane.value("origin", nlohmann::json()));
    // Three numbers per index axis, x first. Any other count keeps the default axes.
    if (direction.size() == 9) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            Vector& unit = placement.axes[axis];
            for (std::size_t component = 0; component < 3; ++component) {
                unit[component] = direction[axis * 3 + component];
            }
            const double length = std::hypot(unit[0], unit[1], unit[2]);
            // Checked before the division below, which a length of 0 would turn into NaN or
            // infinity.
            if (!std::isfinite(length) || length == 0.0) {
                throw ImportError(source + ": corvane.direction holds an axis that is not a "
                                           "finite direction");
            }
            for (double& component : unit) {
                component /= length;
            }
            // The length is kept because the spacing must take it up: an axis of (0, 0, 2) becomes
            // (0, 0, 1), and a scale of 1.5 mm along it becomes a spacing of 3 mm.
            placement.axisLengths[axis] = length;
        }
        for (std::size_t first = 0; first < 3; ++first) {
            for (std::size_t second = first + 1; second < 3; ++second) {
                // The axes are unit vectors by now, so the dot product is the cosine itself.
                if (std::abs(Dot(placement.axes[first], placement.axes[second])) >
                    RightAngleSlack) {
                    throw ImportError(source + ": corvane.direction's axes are not at right "
                                               "angles (a sheared grid is not supported)");
                }
            }
        }
    }
    if (origin.size() == 3) {
        std::copy(origin.begin(), origin.end(), placement.origin.begin());
    }
    placement.hounsfieldUnits = corvane.value("modality", std::string()) == "CT";
    return placement;
}

std::string GeometryText(const VolumeGeometry& geometry) {
    char text[160];
    std::snprintf(text, sizeof text, "%zu x %zu x %zu voxels of %.6g x %.6g x %.6g mm",
                  geometry.size[0], geometry.size[1], geometry.size[2], geometry.spacing[0],
                  geometry.spacing[1], geometry.spacing[2]);
    return text;
}

// Needs at least one level. Extents are compared with level 0, voxel counts with the level just
// before, so sizes may stay equal but never grow. If level 0 spans 101 mm, a level of 2 mm voxels
// may have 50 or 51 of them, 1 mm off either way; 49 would be 3 mm short, more than one voxel, and
// is refused.
void RequireLevelsAgree(const std::vector<OmeZarrStore::Level>& levels, const std::string& source) {
    const VolumeGeometry& finest = levels.front().geometry;
    for (std::size_t level = 1; level < levels.size(); ++level) {
        const VolumeGeometry& geometry = levels[level].geometry;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const double finestExtent =
                static_cast<double>(finest.size[axis]) * finest.spacing[axis];
            const double extent = static_cast<double>(geometry.size[axis]) * geometry.spacing[axis];
            if (std::abs(extent - finestExtent) > ExtentSlackVoxels * geometry.spacing[axis] ||
                geometry.size[axis] > levels[level - 1].geometry.size[axis]) {
                throw ImportError(source + ": its levels disagree: level " + std::to_string(level) +
                                  " (" + GeometryText(geometry) + ") does not cover level 0 (" +
                                  GeometryText(finest) + ")");
            }
        }
    }
}

} // namespace

// The error_code overloads keep this from throwing on a path that cannot be looked at; it then
// counts as no store. Only the presence of a metadata file is tested, so Open may still refuse the
// folder.
bool OmeZarrStore::IsStore(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error) &&
           (std::filesystem::exists(path / ".zattrs", error) ||
            std::filesystem::exists(path / "zarr.json", error));
}

OmeZarrStore OmeZarrStore::Open(const std::filesystem::path& folder) {
    // The JSON library throws its own exception when a field has another type than the default
    // given to value(). Catching it once here lets the code below read fields without testing each
    // type, while callers still get an ImportError.
    try {
        return OpenLevels(folder);
    } catch (const nlohmann::json::exception& failure) {
        throw ImportError((folder / ".zattrs").string() +
                          ": a field of the wrong kind: " + JsonText::Reason(failure));
    }
}

OmeZarrStore OmeZarrStore::OpenLevels(const std::filesystem::path& folder) {
    std::error_code error;
    // NGFF 0.5 keeps the group's attributes in its zarr.json, the image's under "ome".
    const bool version3 = std::filesystem::exists(folder / "zarr.json", error);
    const std::string source = (folder / (version3 ? "zarr.json" : ".zattrs")).string();
    nlohmann::json attributes = ZarrArray::ReadMetadata(source);
    if (version3) {
        const nlohmann::json group = attributes;
        if (group.value("node_type", std::string()) != "group") {
            throw ImportError(source + ": not a group (node_type '" +
                              group.value("node_type", std::string()) + "')");
        }
        // From here on attributes means the same in both versions: the object that holds the
        // "corvane" placement. The image's fields sit beside it in the older layout and one level
        // down, under "ome", in the newer, so the two are kept apart.
        attributes = group.value("attributes", nlohmann::json::object());
    }
    const nlohmann::json image =
        version3 ? attributes.value("ome", nlohmann::json::object()) : attributes;
    const nlohmann::json multiscales = image.value("multiscales", nlohmann::json());
    if (!multiscales.is_array() || multiscales.empty() || !multiscales[0].is_object()) {
        throw ImportError(source + " lists no 'multiscales': not an OME-Zarr image");
    }
    // Only the first multiscale is used.
    const nlohmann::json& multiscale = multiscales[0];
    const nlohmann::json datasets = multiscale.value("datasets", nlohmann::json());
    if (!datasets.is_array() || datasets.empty()) {
        throw ImportError(source + ": the multiscale lists no datasets");
    }
    const StorePlacement placement = PlacementOf(attributes, source);
    std::vector<Level> levels;
    for (const nlohmann::json& dataset : datasets) {
        const std::string path = dataset.is_object() ? dataset.value("path", std::string()) : "";
        // Joining a folder with an absolute path would drop the folder, so a root is refused. Two
        // dots are refused anywhere in the path, even inside a name.
        if (path.empty() || path.find("..") != std::string::npos ||
            std::filesystem::path(path).has_root_path() || path.find('\\') != std::string::npos) {
            throw ImportError(source + ": a dataset without a path inside the store");
        }
        ZarrArray array = ZarrArray::Open(folder / path);
        // Three spatial axes plus whatever comes before them; AxesUnit lets only 3 or 5 through.
        const std::size_t dimensions = array.LeadingAxes() + 3;
        const double unit =
            AxesUnit(multiscale.value("axes", nlohmann::json::array()), dimensions, source);
        std::vector<double> scale(dimensions, 1.0);
        std::vector<double> translation(dimensions, 0.0);
        // The dataset's transformations go first and the multiscale's act on their result;
        // swapped, a multiscale scale would no longer stretch the dataset's translation.
        ApplyTransformations(dataset.value("coordinateTransformations", nlohmann::json()), scale,
                             translation, source);
        ApplyTransformations(multiscale.value("coordinateTransformations", nlohmann::json()), scale,
                             translation, source);
        VolumeGeometry geometry;
        geometry.size = array.Size();
        geometry.axes = placement.axes;
        geometry.origin = placement.origin;
        std::vector<double> steps;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const double length = placement.axisLengths[axis];
            // The metadata lists axes slowest first and the geometry starts with x, so the index
            // runs backwards from the end: with five axes, x is 4, y is 3 and z is 2. Time and
            // channel numbers are never used.
            geometry.spacing[axis] = scale[dimensions - 1 - axis] * unit * length;
            steps.push_back(geometry.spacing[axis]);
            for (std::size_t component = 0; component < 3; ++component) {
                // The translation runs along the stored index axes, not along the patient's: 10 mm
                // on an x axis that points to (0, 1, 0) moves the second component of the origin.
                // Each level starts again from the placement's origin.
                geometry.origin[component] += translation[dimensions - 1 - axis] * unit * length *
                                              placement.axes[axis][component];
            }
        }
        RequireNear(geometry.origin, "dataset '" + path + "' starts at a point that", source);
        const std::string problem = SpacingLimits::Problem(steps);
        if (!problem.empty()) {
            throw ImportError(source + ": dataset '" + path + "' has " + problem);
        }
        // The array is moved away here, so its size had to be taken before.
        levels.push_back({std::move(array), geometry});
    }
    RequireLevelsAgree(levels, folder.string());
    return OmeZarrStore(folder, std::move(levels), placement.hounsfieldUnits);
}

// The counterpart of PlacementOf: nine direction numbers with the x axis first, and the origin.
// Unit axes come back with length 1 and leave the spacing alone. The modality is written only for
// Hounsfield units, and its absence reads back as false.
nlohmann::json OmeZarrStore::Placement(const VolumeGeometry& geometry, bool hounsfieldUnits) {
    std::vector<double> direction;
    for (const Vector& axis : geometry.axes) {
        direction.insert(direction.end(), axis.begin(), axis.end());
    }
    nlohmann::json placement = {{"direction", direction},
                                {"origin", geometry.origin},
                                {"frame", "LPS, millimetres; direction lists the x, y, z index "
                                          "axes; origin is the centre of level 0's first voxel"}};
    if (hounsfieldUnits) {
        placement["modality"] = "CT";
    }
    return placement;
}

OmeZarrStore::OmeZarrStore(std::filesystem::path folder, std::vector<Level> levels,
                           bool hounsfieldUnits)
    : m_folder(std::move(folder)), m_levels(std::move(levels)), m_hounsfieldUnits(hounsfieldUnits) {
}

// The box is counted in voxels of the chosen level. A level that does not exist throws
// std::out_of_range from at().
Scan OmeZarrStore::Read(std::size_t level, const ZarrArray::Box& box,
                        const ZarrArray::Progress& progress) const {
    const Level& chosen = m_levels.at(level);
    // The box's own grid: the level's spacing and axes, from the box's first voxel.
    VolumeGeometry boxGeometry = chosen.geometry;
    Vector start{};
    for (unsigned int axis = 0; axis < 3; ++axis) {
        boxGeometry.size[axis] = box.size[axis];
        start[axis] = static_cast<double>(box.start[axis]);
    }
    // Moves the origin to the box's first voxel, so the part lies where it did in the whole level.
    boxGeometry.origin = chosen.geometry.PhysicalPoint(start);
    const Scan::Image::Pointer image = Scan::Image::New();
    // The grid has to be set before Allocate, which takes the buffer's size from the image's
    // region.
    ViewerGridResampler::SetGeometry(*image, boxGeometry);
    image->Allocate();
    Scan scan;
    // The voxels go straight into the image's buffer; what the array reports along the way is
    // passed on as the scan's warnings.
    scan.warnings = chosen.array.Read(box, image->GetBufferPointer(), progress);
    scan.voxels = image;
    scan.isCt = m_hounsfieldUnits;
    scan.kind = std::string("OME-Zarr ") + ZarrArray::Name(chosen.array.Type()) + " level " +
                std::to_string(level);
    scan.files = {m_folder};
    return scan;
}

Scan OmeZarrStore::ReadLevel(std::size_t level, const ZarrArray::Progress& progress) const {
    ZarrArray::Box box;
    // The whole level as one box; only the size is set, and the start keeps its default.
    box.size = m_levels.at(level).geometry.size;
    return Read(level, box, progress);
}

} // namespace Corvane
