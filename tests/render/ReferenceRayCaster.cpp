/*
 * Renders a voxel volume on the CPU, in double precision for the most part, as a picture to
 * compare the shader's with. The constructors copy the voxel codes and the colour table, which the
 * const methods then only read, so calls may come in any order. A pixel becomes a ray from the
 * camera, is tested against the cropped box, and gets a range of sample indices narrowed by crop,
 * clip plane and slice planes. The samples are composited front to back or reduced to their
 * maximum, then laid over the background or a slice plane. The single-pixel queries reuse the same
 * rays, so they agree with the picture.
 */
#include "ReferenceRayCaster.h"

#include "corvane/render/Render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Corvane::Testing {

namespace {

// The shader's constants.
const double FullShadingGradient = 0.05;
const double Ambient = 0.2;
// Together with Ambient this makes 1, so a surface facing the light keeps its full colour before
// the highlight is added.
const double Diffuse = 0.8;
const double Specular = 0.25;
// A high exponent keeps the highlight narrow: at a facing of 0.9 the power is already down to
// about 0.015.
const double Shininess = 40.0;

using Vec = std::array<double, 3>;

Vec Add(const Vec& a, const Vec& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec Scale(const Vec& a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
double Dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec ToVec(const Vector3& v) {
    return {v.x, v.y, v.z};
}

// The vector must not have zero length, as its length is divided by.
Vec Normalised(const Vec& a) {
    return Scale(a, 1.0 / std::sqrt(Dot(a, a)));
}

// Row-major, with entry (row, column) at 4 * row + column. The product applies b first and then a
// to a column vector, so projection, view, model is the order to multiply in.
std::array<double, 16> Product(const std::array<double, 16>& a, const std::array<double, 16>& b) {
    std::array<double, 16> result{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            for (int k = 0; k < 4; ++k) {
                result[4 * row + column] += a[4 * row + k] * b[4 * k + column];
            }
        }
    }
    return result;
}

// Keeps the element order of Data(), which the rest of this code reads as row-major.
std::array<double, 16> ToDoubles(const Matrix4& matrix) {
    std::array<double, 16> result{};
    std::copy(matrix.Data(), matrix.Data() + 16, result.begin());
    return result;
}

// Gauss-Jordan with partial pivoting; the matrices here are well conditioned.
std::array<double, 16> Inverse(std::array<double, 16> matrix) {
    std::array<double, 16> inverse{};
    for (int index = 0; index < 4; ++index) {
        // Steps of 5 walk the diagonal: elements 0, 5, 10 and 15.
        inverse[5 * index] = 1.0;
    }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row) {
            // Taking the largest entry left in the column avoids dividing by a small one, which
            // would magnify rounding errors.
            if (std::fabs(matrix[4 * row + column]) > std::fabs(matrix[4 * pivot + column])) {
                pivot = row;
            }
        }
        // Both matrices get the same row operations, so once the first has become the identity the
        // second holds the inverse. When the pivot is already in place the swap changes nothing.
        for (int k = 0; k < 4; ++k) {
            std::swap(matrix[4 * column + k], matrix[4 * pivot + k]);
            std::swap(inverse[4 * column + k], inverse[4 * pivot + k]);
        }
        // Copied first, because the loop below overwrites this very element with 1.
        const double divisor = matrix[4 * column + column];
        if (divisor == 0.0) {
            throw std::invalid_argument("singular matrix");
        }
        for (int k = 0; k < 4; ++k) {
            matrix[4 * column + k] /= divisor;
            inverse[4 * column + k] /= divisor;
        }
        // Clears the column in the rows above as well as below, so no back substitution is needed
        // afterwards.
        for (int row = 0; row < 4; ++row) {
            const double factor = matrix[4 * row + column];
            if (row == column || factor == 0.0) {
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                matrix[4 * row + k] -= factor * matrix[4 * column + k];
                inverse[4 * row + k] -= factor * inverse[4 * column + k];
            }
        }
    }
    return inverse;
}

// Distances along a ray from its origin. The interval is empty when leave is below enter, and
// enter is negative when the origin lies inside or beyond the start.
struct Interval {
    double enter;
    double leave;
};

// Intersects the ray's spans between the three pairs of planes. Sorting the two distances per axis
// makes the sign of the direction irrelevant: from x = -2 along +x, planes at 0 and 1 give 2 and
// 3; from x = 3 along -x they also give 2 and 3. For a zero component the division gives
// infinities, which leave the interval alone if the origin is strictly between the planes and
// empty it if it is outside.
Interval SlabTest(const Vec& origin, const Vec& direction, const Vec& low, const Vec& high) {
    Interval interval{-INFINITY, INFINITY};
    for (int axis = 0; axis < 3; ++axis) {
        const double toLow = (low[axis] - origin[axis]) / direction[axis];
        const double toHigh = (high[axis] - origin[axis]) / direction[axis];
        interval.enter = std::max(interval.enter, std::min(toLow, toHigh));
        interval.leave = std::min(interval.leave, std::max(toLow, toHigh));
    }
    return interval;
}

// The box that is drawn is the overlap of the bounding box and the crop box, hence the larger of
// the lower bounds here and the smaller of the upper ones in ProxyMax.
Vec ProxyMin(const ReferenceRayCaster::Settings& settings) {
    return {std::max(settings.bboxMin.x, settings.cropMin.x),
            std::max(settings.bboxMin.y, settings.cropMin.y),
            std::max(settings.bboxMin.z, settings.cropMin.z)};
}

Vec ProxyMax(const ReferenceRayCaster::Settings& settings) {
    return {std::min(settings.bboxMax.x, settings.cropMax.x),
            std::min(settings.bboxMax.y, settings.cropMax.y),
            std::min(settings.bboxMax.z, settings.cropMax.z)};
}

// Ignores the clip plane, which only narrows the samples later.
bool HitsProxy(const ReferenceRayCaster::Settings& settings, const Vec& origin,
               const Vec& direction) {
    const Interval interval = SlabTest(origin, direction, ProxyMin(settings), ProxyMax(settings));
    // Strictly greater, so a ray that only touches an edge does not hit; the 0 rules out a box
    // behind the camera.
    return interval.leave > std::max(interval.enter, 0.0);
}

// The part of interval on the clip plane's kept side.
Interval KeptByClipPlane(const ReferenceRayCaster::Settings& settings, const Vec& origin,
                         const Vec& direction, Interval interval) {
    // The kept side is where normal . p + clipPlane[3] is at least 0; a plane of four zeros
    // therefore keeps everything.
    const Vec normal = {settings.clipPlane[0], settings.clipPlane[1], settings.clipPlane[2]};
    const double along = Dot(normal, direction);
    const double atOrigin = Dot(normal, origin) + settings.clipPlane[3];
    // The ray runs towards the kept side, so the crossing can only raise enter. For the plane (1,
    // 0, 0, -0.5) and a ray from x = -1 along +x, atOrigin is -1.5 and the crossing is at 1.5,
    // where x is 0.5.
    if (along > 0.0) {
        interval.enter = std::max(interval.enter, -atOrigin / along);
    } else if (along < 0.0) {
        interval.leave = std::min(interval.leave, -atOrigin / along);
    } else if (atOrigin < 0.0) {
        // Parallel to the plane on the side cut away: no part of the ray is left.
        interval.leave = -INFINITY;
    }
    return interval;
}

// The shader's start offset, evaluated in single precision like the GPU does.
float PixelOffset(int x, int y) {
    // Fragment coordinates are at pixel centres, so pixel 0 is 0.5. Float arithmetic matters here:
    // the large factor below magnifies rounding, and doubles would give other offsets.
    const float fragX = static_cast<float>(x) + 0.5f;
    const float fragY = static_cast<float>(y) + 0.5f;
    const float projected = fragX * 0.06711056f + fragY * 0.00583715f;
    const float inner = projected - std::floor(projected);
    const float outer = 52.9829189f * inner;
    // The fractional part lies between 0 and 1, so a ray starts less than about one step late.
    return outer - std::floor(outer);
}

// Clamps to 0 to 1 and rounds to steps of 1/255: 0.5 becomes 128/255, about 0.502.
double Quantised(float value) {
    return std::round(std::clamp(value, 0.0f, 1.0f) * 255.0) / 255.0;
}

std::size_t VoxelCount(int width, int height, int depth) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
           static_cast<std::size_t>(depth);
}

std::vector<int> BytesOf(const SyntheticVolume& volume) {
    const unsigned char* bytes = volume.Voxels().get();
    return std::vector<int>(bytes,
                            bytes + VoxelCount(volume.Width(), volume.Height(), volume.Depth()));
}

std::vector<int> WordsOf(const boost::shared_array<unsigned char>& codes, std::size_t count) {
    std::vector<unsigned short> words(count);
    // Copied byte by byte since the buffer is typed as bytes; it must hold count codes of two
    // bytes in the machine's own byte order.
    std::memcpy(words.data(), codes.get(), count * sizeof(unsigned short));
    return std::vector<int>(words.begin(), words.end());
}

} // namespace

// The box is the full unit cube in model space. The values are given by position, so their order
// has to follow that of Settings.
ReferenceRayCaster::Settings ReferenceRayCaster::AtDefaultView(float orbitDegrees, float step,
                                                               int steps) {
    const DefaultView view(orbitDegrees);
    return Settings{view.Projection(),
                    view.View(),
                    view.Model(),
                    view.CameraInModelSpace(),
                    Vector3(0.0f, 0.0f, 0.0f),
                    Vector3(1.0f, 1.0f, 1.0f),
                    step,
                    steps};
}

// With 255 as the highest code and 256 entries each code has its own table entry, and the position
// scale comes out as 255.
ReferenceRayCaster::ReferenceRayCaster(const SyntheticVolume& volume,
                                       const boost::shared_array<float>& table)
    : ReferenceRayCaster({volume.Width(), volume.Height(), volume.Depth()}, BytesOf(volume), 255,
                         table, 256) {}

// Takes 16-bit codes, where several neighbouring codes share a table entry unless the table has
// 65536.
ReferenceRayCaster::ReferenceRayCaster(const boost::shared_array<unsigned char>& codes, int width,
                                       int height, int depth,
                                       const boost::shared_array<float>& table, int tableEntries)
    : ReferenceRayCaster({width, height, depth}, WordsOf(codes, VoxelCount(width, height, depth)),
                         65535, table, tableEntries) {}

ReferenceRayCaster::ReferenceRayCaster(const std::array<int, 3>& sizes, std::vector<int> codes,
                                       int highestCode, const boost::shared_array<float>& table,
                                       int tableEntries)
    : m_sizes(sizes), m_codes(std::move(codes)), m_highestCode(highestCode), m_positionScale(0.0),
      m_table(static_cast<std::size_t>(tableEntries)) {
    // A remainder would leave entries covering unequal numbers of codes: 4096 entries take 16
    // codes each, while 1000 do not divide 65536 and are refused.
    if (tableEntries <= 0 || (highestCode + 1) % tableEntries != 0) {
        throw std::invalid_argument("the table's entries must divide the codes evenly");
    }
    // The inner division is a whole number thanks to the check above. For 65535 and 4096 entries
    // the scale is 65535 / 16 = 4095.9375, which puts code 16 at position 1.
    m_positionScale = static_cast<double>(highestCode) / ((highestCode + 1) / tableEntries);
    for (std::size_t entry = 0; entry < m_table.size(); ++entry) {
        for (std::size_t channel = 0; channel < 4; ++channel) {
            // Four floats per entry, rounded as 8-bit channels hold them, so the copy does not
            // depend on the caller's table afterwards.
            m_table[entry][channel] = Quantised(table[4 * entry + channel]);
        }
    }
}

Image ReferenceRayCaster::Render(const Settings& settings, int width, int height) const {
    // Takes clip space back to model space. It is the same for the whole picture, so it is worked
    // out once.
    const std::array<double, 16> inverseMvp =
        Inverse(Product(Product(ToDoubles(settings.projection), ToDoubles(settings.view)),
                        ToDoubles(settings.model)));
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Ray ray = PixelRay(settings, inverseMvp, x + 0.5, y + 0.5, width, height);
            // Counts the pixel's corners that hit the box; anything but 0 or 4 means the box's
            // outline passes through the pixel.
            int corners = 0;
            for (const double dx : {-0.5, 0.5}) {
                for (const double dy : {-0.5, 0.5}) {
                    const Ray corner =
                        PixelRay(settings, inverseMvp, x + 0.5 + dx, y + 0.5 + dy, width, height);
                    corners += HitsProxy(settings, corner.origin, corner.direction) ? 1 : 0;
                }
            }
            // Where a plane's edge or the line where two planes meet crosses the pixel, coverage
            // depends on rasterisation rules too.
            std::array<int, 4> cornerPlanes{};
            std::size_t cornerIndex = 0;
            for (const double dx : {-0.5, 0.5}) {
                for (const double dy : {-0.5, 0.5}) {
                    const std::optional<PlaneCrossing> crossing =
                        SlicePlaneCrossing(settings, PixelRay(settings, inverseMvp, x + 0.5 + dx,
                                                              y + 0.5 + dy, width, height));
                    // -1 stands for no plane, so a pixel half on a plane and half off it counts as
                    // an edge just like one split between two planes.
                    cornerPlanes[cornerIndex++] = crossing ? crossing->axis : -1;
                }
            }
            const bool planeEdge =
                std::count(cornerPlanes.begin(), cornerPlanes.end(), cornerPlanes[0]) != 4;
            // Pixels whose value hangs on rasterisation or on rounding at a window end are marked,
            // but they still get a colour below.
            if ((corners != 0 && corners != 4) || planeEdge ||
                (settings.maximumIntensity && WindowEndDecides(settings, ray, PixelOffset(x, y)))) {
                image.Ignore(x, y);
            }
            // Coverage is decided at the pixel's centre alone, whatever the corners gave.
            if (HitsProxy(settings, ray.origin, ray.direction)) {
                image.Set(x, y, Shade(settings, ray, PixelOffset(x, y)));
            } else {
                image.Set(x, y, Image::Rgb{BackgroundRed, BackgroundGreen, BackgroundBlue});
            }
        }
    }
    return image;
}

// Answers for the centre of pixel (x, y), with the same test that makes Render choose between
// shading and background.
bool ReferenceRayCaster::HitsProxyBox(const Settings& settings, int x, int y, int width,
                                      int height) const {
    const std::array<double, 16> inverseMvp =
        Inverse(Product(Product(ToDoubles(settings.projection), ToDoubles(settings.view)),
                        ToDoubles(settings.model)));
    const Ray ray = PixelRay(settings, inverseMvp, x + 0.5, y + 0.5, width, height);
    return HitsProxy(settings, ray.origin, ray.direction);
}

// Compares the ray's way through the full box with what crop and clip plane leave of it. A ray
// that misses the box has nothing to cut and counts as missing the cuts.
bool ReferenceRayCaster::MissesTheCuts(const Settings& settings, int x, int y, int width,
                                       int height) const {
    const std::array<double, 16> inverseMvp =
        Inverse(Product(Product(ToDoubles(settings.projection), ToDoubles(settings.view)),
                        ToDoubles(settings.model)));
    const Ray ray = PixelRay(settings, inverseMvp, x + 0.5, y + 0.5, width, height);
    const Interval box =
        SlabTest(ray.origin, ray.direction, ToVec(settings.bboxMin), ToVec(settings.bboxMax));
    if (box.leave <= std::max(box.enter, 0.0)) {
        return true;
    }
    const Interval shown = KeptByClipPlane(
        settings, ray.origin, ray.direction,
        SlabTest(ray.origin, ray.direction, ProxyMin(settings), ProxyMax(settings)));
    // The shown part lies within the box's: it is all of it, within rounding, or the ray crosses
    // a cut.
    const double rounding = 1e-9;
    // If the box spans 1.0 to 2.5 and a crop moves the entry to 1.4, the difference of 0.4 means a
    // cut was crossed. The tolerance absorbs rounding between the two ways of reaching the same
    // planes.
    return shown.enter - box.enter < rounding && box.leave - shown.leave < rounding;
}

// The length within the bounding box in front of the camera, in model units. The crop box decides
// only whether there is a length at all and does not shorten it, and the clip plane is not
// considered.
double ReferenceRayCaster::SegmentLength(const Settings& settings, int x, int y, int width,
                                         int height) const {
    const std::array<double, 16> inverseMvp =
        Inverse(Product(Product(ToDoubles(settings.projection), ToDoubles(settings.view)),
                        ToDoubles(settings.model)));
    const Ray ray = PixelRay(settings, inverseMvp, x + 0.5, y + 0.5, width, height);
    if (!HitsProxy(settings, ray.origin, ray.direction)) {
        return 0.0;
    }
    const Interval box =
        SlabTest(ray.origin, ray.direction, ToVec(settings.bboxMin), ToVec(settings.bboxMax));
    return std::max(box.leave - std::max(box.enter, 0.0), 0.0);
}

ReferenceRayCaster::Ray ReferenceRayCaster::PixelRay(const Settings& settings,
                                                     const std::array<double, 16>& inverseMvp,
                                                     double x, double y, int width,
                                                     int height) const {
    // Maps the window to -1 to 1 and takes the point on the near plane, z = -1: in a picture 4
    // pixels wide, x = 0.5 becomes -0.75.
    const double ndc[4] = {2.0 * x / width - 1.0, 2.0 * y / height - 1.0, -1.0, 1.0};
    double point[4] = {0, 0, 0, 0};
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 4; ++k) {
            point[row] += inverseMvp[4 * row + k] * ndc[k];
        }
    }
    // The inverse of a perspective projection leaves w different from 1, so the division is needed
    // to get a model-space point.
    const Vec nearPoint = {point[0] / point[3], point[1] / point[3], point[2] / point[3]};
    const Vec camera = ToVec(settings.camera);
    // The ray starts at the camera, not at the near plane, and has unit length, so distances
    // everywhere else are model units from the camera.
    return Ray{camera, Normalised(Add(nearPoint, Scale(camera, -1.0)))};
}

Image::Rgb ReferenceRayCaster::Shade(const Settings& settings, const Ray& ray, float offset) const {
    Rgba gathered = {0, 0, 0, 0};
    // ShownSamples divides by the step, so a step or count of zero or less skips the march and
    // shows the background alone.
    if (settings.step > 0.0f && settings.steps > 0) {
        const Samples samples = ShownSamples(settings, ray, offset);
        gathered = settings.maximumIntensity ? MarchMaximum(settings, ray, samples)
                                             : March(settings, ray, samples);
    }
    double background[3] = {BackgroundRed, BackgroundGreen, BackgroundBlue};
    // A slice plane takes the place of the background for this ray. The samples already end at it,
    // so what was gathered lies in front.
    if (const std::optional<PlaneCrossing> crossing = SlicePlaneCrossing(settings, ray)) {
        const double grey = SlicePlaneGrey(settings, ray, crossing->distance);
        background[0] = grey;
        background[1] = grey;
        background[2] = grey;
    }
    double colour[3];
    for (int channel = 0; channel < 3; ++channel) {
        // The gathered colour is already weighted by opacity and is added as it is: 0.3 at opacity
        // 0.6 over a background of 0.5 gives 0.3 + 0.4 * 0.5 = 0.5. The clamp catches highlights
        // that exceed 1.
        colour[channel] =
            std::clamp(gathered[channel] + (1.0 - gathered[3]) * background[channel], 0.0, 1.0);
    }
    return Image::Rgb{colour[0], colour[1], colour[2]};
}

// Walks the pixel's ray with the same start offset as Render and returns the model-space point of
// the first sample that lifts the gathered opacity above the limit. Crop, clip plane and slice
// planes play no part.
std::optional<std::array<double, 3>> ReferenceRayCaster::FirstPassing(const Settings& settings,
                                                                      int x, int y, int width,
                                                                      int height,
                                                                      double opacity) const {
    const std::array<double, 16> inverseMvp =
        Inverse(Product(Product(ToDoubles(settings.projection), ToDoubles(settings.view)),
                        ToDoubles(settings.model)));
    const Ray ray = PixelRay(settings, inverseMvp, x + 0.5, y + 0.5, width, height);
    // The miss test uses the whole unit cube, while the walk below is bounded by the bounding box.
    const Interval cube = SlabTest(ray.origin, ray.direction, {0, 0, 0}, {1, 1, 1});
    if (cube.leave <= std::max(cube.enter, 0.0) || settings.step <= 0.0f || settings.steps <= 0) {
        return std::nullopt;
    }
    const Interval box =
        SlabTest(ray.origin, ray.direction, ToVec(settings.bboxMin), ToVec(settings.bboxMax));
    const double step = settings.step;
    double gathered = 0.0;
    double travelled = std::max(box.enter, 0.0) + PixelOffset(x, y) * step;
    for (int i = 0; i < settings.steps && travelled <= box.leave; ++i) {
        const Vec point = Add(ray.origin, Scale(ray.direction, travelled));
        // Corrects the table's opacity for the step length, so that finer steps do not make the
        // volume denser: at half the reference step, 0.75 becomes 1 - 0.25^0.5 = 0.5, and two such
        // steps make 0.75 again.
        const double alpha = 1.0 - std::pow(1.0 - std::min(Lookup(Density(point))[3], 1.0),
                                            step / Render::ReferenceStep);
        gathered += (1.0 - gathered) * alpha;
        // Strictly above, so a sample that exactly reaches the limit does not count yet.
        if (gathered > opacity) {
            return point;
        }
        travelled += step;
    }
    return std::nullopt;
}

// Turns the visible part of the ray into a half-open range of sample indices, first to end. The
// step must be above zero.
ReferenceRayCaster::Samples ReferenceRayCaster::ShownSamples(const Settings& settings,
                                                             const Ray& ray, double offset) const {
    const Interval box =
        SlabTest(ray.origin, ray.direction, ToVec(settings.bboxMin), ToVec(settings.bboxMax));
    Interval shown = SlabTest(ray.origin, ray.direction, ProxyMin(settings), ProxyMax(settings));
    shown.enter = std::max(shown.enter, 0.0);
    shown = KeptByClipPlane(settings, ray.origin, ray.direction, shown);
    if (const std::optional<PlaneCrossing> crossing = SlicePlaneCrossing(settings, ray)) {
        // Nothing behind the nearest slice plane may add to the picture, as the plane is opaque.
        shown.leave = crossing->distance;
    }
    const double step = settings.step;
    // Sample 0 is placed from the entry into the full box, not the cropped one. Moving a crop or
    // clip plane thus leaves the remaining samples where they were instead of shifting them all.
    Samples samples{std::max(box.enter, 0.0) + offset * step, 0, 0};
    // Covers an interval emptied by the clip plane too, whose leave of minus infinity must not
    // reach the conversion to int below.
    if (shown.leave < samples.firstDistance) {
        return samples;
    }
    // The first sample at or after the entry: with sample 0 at 1.0, a step of 0.1 and an entry at
    // 1.25, 2.5 rounds up to 3. A leave at 1.58 gives floor(5.8) + 1 = 6 below, so samples 3, 4
    // and 5 are taken.
    samples.first =
        static_cast<int>(std::max(std::ceil((shown.enter - samples.firstDistance) / step), 0.0));
    // The step limit counts from sample 0, so samples skipped by a cut still use it up. If end is
    // not above first the range is empty and the loops do not run.
    samples.end =
        std::min(static_cast<int>(std::floor((shown.leave - samples.firstDistance) / step)) + 1,
                 settings.steps);
    return samples;
}

ReferenceRayCaster::Rgba ReferenceRayCaster::March(const Settings& settings, const Ray& ray,
                                                   const Samples& samples) const {
    const double step = settings.step;
    Rgba gathered = {0, 0, 0, 0};
    // Stops once further samples could hardly be seen; the opacity returned is then at least
    // OpaqueEnough but need not reach 1.
    for (int i = samples.first; i < samples.end && gathered[3] < Render::OpaqueEnough; ++i) {
        // Computed from the index rather than by repeated addition, so rounding does not build up
        // along the ray.
        const Vec point = Add(ray.origin, Scale(ray.direction, samples.firstDistance + i * step));
        const Rgba material = Lookup(Density(point));
        // Transparent samples would add nothing, so the lookups for their lighting are spared.
        if (material[3] > 0.0) {
            const std::array<double, 3> colour =
                Lit({material[0], material[1], material[2]}, point, TowardsLight(settings));
            const double alpha =
                1.0 - std::pow(1.0 - std::min(material[3], 1.0), step / Render::ReferenceStep);
            // Front to back, a sample gets only the share of light not yet blocked: two samples of
            // opacity 0.5 weigh 0.5 and 0.25, together 0.75.
            const double weight = (1.0 - gathered[3]) * alpha;
            for (int channel = 0; channel < 3; ++channel) {
                gathered[channel] += weight * colour[channel];
            }
            gathered[3] += weight;
        }
    }
    return gathered;
}

// The highest density within the window, grey from black at its lower end to white at its upper.
ReferenceRayCaster::Rgba ReferenceRayCaster::MarchMaximum(const Settings& settings, const Ray& ray,
                                                          const Samples& samples) const {
    const double windowMin = settings.densityWindowMin;
    const double windowMax = settings.densityWindowMax;
    // Below every density, so it still marks that no sample fell within the window after the loop.
    double highest = -1.0;
    // No early end as in March, because a later sample may always be higher.
    for (int i = samples.first; i < samples.end; ++i) {
        const double density = TablePosition(Density(
            Add(ray.origin, Scale(ray.direction, samples.firstDistance + i * settings.step))));
        if (density >= windowMin && density <= windowMax) {
            highest = std::max(highest, density);
        }
    }
    if (highest < 0.0) {
        // Fully transparent, which lets Shade show the background or slice plane.
        return {0, 0, 0, 0};
    }
    // In a window from 100 to 300 a highest density of 150 gives 0.25. A width of at least 1
    // avoids dividing by zero when both ends are equal.
    const double grey =
        std::clamp((highest - windowMin) / std::max(windowMax - windowMin, 1.0), 0.0, 1.0);
    return {grey, grey, grey, 1.0};
}

// Tells whether tiny differences in interpolation could change the maximum: a sample next to a
// window end may count on one side and be left out on the other. With a window of 100 to 200,
// samples at 150 and 199.8 give true, as the unsure one is higher; 150 and 100.2 give false.
bool ReferenceRayCaster::WindowEndDecides(const Settings& settings, const Ray& ray,
                                          float offset) const {
    // In table entries, the unit of the window's ends.
    const double margin = 0.5;
    const Samples samples = ShownSamples(settings, ray, offset);
    double surelyHighest = -1.0;
    double unsureHighest = -1.0;
    for (int i = samples.first; i < samples.end; ++i) {
        const double density = TablePosition(Density(
            Add(ray.origin, Scale(ray.direction, samples.firstDistance + i * settings.step))));
        // Measured to both sides of an end, so a sample just outside the window is unsure as well.
        const bool nearAnEnd = std::fabs(density - settings.densityWindowMin) < margin ||
                               std::fabs(density - settings.densityWindowMax) < margin;
        if (nearAnEnd) {
            unsureHighest = std::max(unsureHighest, density);
        } else if (density >= settings.densityWindowMin && density <= settings.densityWindowMax) {
            surelyHighest = std::max(surelyHighest, density);
        }
    }
    return unsureHighest > surelyHighest;
}

// Blends the eight grid values around a model-space point. The callback is also asked for indices
// of -1 and of the axis size near the faces, so it has to answer outside the grid.
template <typename VoxelValue>
double ReferenceRayCaster::Trilinear(const Vec& point, const VoxelValue& voxelValue) const {
    int base[3];
    double fraction[3];
    for (int axis = 0; axis < 3; ++axis) {
        // Voxel i's centre lies at (i + 0.5) / size: on an axis of 4 voxels, 0.5 becomes 1.5,
        // halfway between voxels 1 and 2.
        const double texel = point[axis] * m_sizes[axis] - 0.5;
        // Floor keeps the fraction between 0 and 1 below the first centre, where the texel is
        // negative.
        base[axis] = static_cast<int>(std::floor(texel));
        fraction[axis] = texel - base[axis];
    }
    double sum = 0.0;
    for (int corner = 0; corner < 8; ++corner) {
        double weight = 1.0;
        int index[3];
        for (int axis = 0; axis < 3; ++axis) {
            const int upper = (corner >> axis) & 1;
            index[axis] = base[axis] + upper;
            weight *= upper ? fraction[axis] : 1.0 - fraction[axis];
        }
        sum += weight * voxelValue(index[0], index[1], index[2]);
    }
    return sum;
}

bool ReferenceRayCaster::InGrid(int i, int j, int k) const {
    return i >= 0 && j >= 0 && k >= 0 && i < m_sizes[0] && j < m_sizes[1] && k < m_sizes[2];
}

// The zero outside the grid makes densities fall off over the outer half voxel and gives faces a
// gradient.
int ReferenceRayCaster::Voxel(int i, int j, int k) const {
    if (!InGrid(i, j, k)) {
        return 0;
    }
    // x runs fastest, then y, then z; the cast on k makes the whole index size_t.
    return m_codes[(static_cast<std::size_t>(k) * m_sizes[1] + j) * m_sizes[0] + i];
}

// Interpolates the codes and then divides by the highest, so the result runs from 0 to 1 for
// either code width.
double ReferenceRayCaster::Density(const Vec& point) const {
    return Trilinear(point, [this](int i, int j, int k) { return Voxel(i, j, k); }) / m_highestCode;
}

// Position in table entries, where a whole number is an entry's centre; the density window is
// given in this unit too.
double ReferenceRayCaster::TablePosition(double density) const {
    return density * m_positionScale;
}

// Per voxel the difference d between the voxels ahead and behind, kept in a channel of highest
// code H as c = floor((d + H + 1) / 2) and read back as (2c - (H + 1)) / H; outside the grid no
// difference. Interpolated, then scaled to the change over 1/64 of the cube.
ReferenceRayCaster::Vec ReferenceRayCaster::Gradient(const Vec& point) const {
    // Half the code range, 128 for 8-bit codes: the stored value that stands for no difference.
    const int noDifference = (m_highestCode + 1) / 2;
    Vec gradient{};
    for (int axis = 0; axis < 3; ++axis) {
        const auto storedDifference = [this, axis, noDifference](int i, int j, int k) {
            // The stored differences have a zero border of their own, although differences at the
            // outermost voxels do see the zero density beyond.
            if (!InGrid(i, j, k)) {
                return 0.0;
            }
            int ahead[3] = {i, j, k};
            int behind[3] = {i, j, k};
            ++ahead[axis];
            --behind[axis];
            const int difference =
                Voxel(ahead[0], ahead[1], ahead[2]) - Voxel(behind[0], behind[1], behind[2]);
            // The sum cannot be negative, so integer division rounds down. For 8-bit codes a
            // difference of 1 is stored as 257 / 2 = 128 and read as 0, while -1 is stored as 127
            // and read as -2.
            const int stored = (difference + 2 * noDifference) / 2;
            return static_cast<double>(2 * stored - 2 * noDifference);
        };
        // A difference spans two voxels, 2 / size of the cube, so the change over 1/64 is size /
        // 128 times it: doubled for 256 voxels. This puts axes of different resolution on the same
        // scale.
        gradient[axis] = Trilinear(point, storedDifference) / m_highestCode * m_sizes[axis] / 128.0;
    }
    return gradient;
}

ReferenceRayCaster::Rgba ReferenceRayCaster::Lookup(double density) const {
    const int entries = static_cast<int>(m_table.size());
    // Follows a texture lookup's way to normalised coordinates and back, which gives the table
    // position again, up to rounding.
    const double coordinate = (TablePosition(density) + 0.5) / entries;
    const double texel = coordinate * entries - 0.5;
    const int base = static_cast<int>(std::floor(texel));
    const double fraction = texel - base;
    Rgba result = {0, 0, 0, 0};
    for (const int entry : {base, base + 1}) {
        // Entries outside the table count as transparent black and are not replaced by the nearest
        // one. Rounding just below 0 gives a base of -1, which must not be used as an index.
        if (entry < 0 || entry >= entries) {
            continue;
        }
        // Position 4.25 takes 0.75 of entry 4 and 0.25 of entry 5.
        const double weight = entry == base ? 1.0 - fraction : fraction;
        for (int channel = 0; channel < 4; ++channel) {
            result[channel] += weight * m_table[entry][channel];
        }
    }
    return result;
}

// The view axis out of the screen in model space: one directional headlight for the picture.
ReferenceRayCaster::Vec ReferenceRayCaster::TowardsLight(const Settings& settings) {
    const std::array<double, 16> viewToModel =
        Inverse(Product(ToDoubles(settings.view), ToDoubles(settings.model)));
    // The third column of the inverse is where the view's z axis lands in model space; the
    // translation in the fourth column does not matter for a direction.
    const Vec axis{viewToModel[2], viewToModel[6], viewToModel[10]};
    // The matrices may scale, so the length is brought back to 1 before it enters the lighting.
    return Scale(axis, 1.0 / std::sqrt(Dot(axis, axis)));
}

// Blends between the plain and the lit colour by the gradient's strength, so that noise in nearly
// uniform material does not show up as shading.
std::array<double, 3> ReferenceRayCaster::Lit(const std::array<double, 3>& colour, const Vec& point,
                                              const Vec& towardsLight) const {
    const Vec gradient = Gradient(point);
    const double strength = std::sqrt(Dot(gradient, gradient));
    // Without a gradient there is no surface direction, and the division below would be by zero.
    if (strength <= 0.0) {
        return colour;
    }
    // The absolute value lights a surface the same whether density rises towards the viewer or
    // away.
    const double facing = std::fabs(Dot(Scale(gradient, 1.0 / strength), towardsLight));
    // Grows linearly to full shading at FullShadingGradient: a strength of 0.025 gives a weight of
    // 0.5.
    const double weight = std::min(strength / FullShadingGradient, 1.0);
    std::array<double, 3> result{};
    for (int channel = 0; channel < 3; ++channel) {
        // The highlight is not multiplied by the material's colour, so it is white and can lift a
        // channel above 1.
        const double lit =
            colour[channel] * (Ambient + Diffuse * facing) + Specular * std::pow(facing, Shininess);
        result[channel] = colour[channel] + (lit - colour[channel]) * weight;
    }
    return result;
}

// Finds the nearest of the three axis-aligned planes through slicePlanesPoint that the ray meets
// within its visible part. ShownSamples relies on this, so the visible interval is worked out here
// anew instead of being taken from there.
std::optional<ReferenceRayCaster::PlaneCrossing>
ReferenceRayCaster::SlicePlaneCrossing(const Settings& settings, const Ray& ray) const {
    if (!settings.slicePlanesPoint || !HitsProxy(settings, ray.origin, ray.direction)) {
        return std::nullopt;
    }
    Interval shown = SlabTest(ray.origin, ray.direction, ProxyMin(settings), ProxyMax(settings));
    shown.enter = std::max(shown.enter, 0.0);
    shown = KeptByClipPlane(settings, ray.origin, ray.direction, shown);
    const Vec point = ToVec(*settings.slicePlanesPoint);
    std::optional<PlaneCrossing> nearest;
    for (int axis = 0; axis < 3; ++axis) {
        // For a ray parallel to the plane this is infinite or not a number, and the comparisons
        // below then reject it.
        const double distance = (point[axis] - ray.origin[axis]) / ray.direction[axis];
        // On equal distances the lower axis stays, because a later one has to be strictly nearer.
        if (distance >= shown.enter && distance <= shown.leave &&
            (!nearest || distance < nearest->distance)) {
            nearest = PlaneCrossing{distance, axis};
        }
    }
    return nearest;
}

// Trilinear within the edge voxels' centres, as the slice program samples.
double ReferenceRayCaster::SlicePlaneGrey(const Settings& settings, const Ray& ray,
                                          double distance) const {
    Vec point{};
    for (std::size_t axis = 0; axis < point.size(); ++axis) {
        // On an axis of 4 voxels the point is held to 0.125 to 0.875, so the zero border never
        // darkens the plane's rim as it does for the volume's samples.
        const double firstCentre = 0.5 / m_sizes[axis];
        point[axis] = std::clamp(ray.origin[axis] + distance * ray.direction[axis], firstCentre,
                                 1.0 - firstCentre);
    }
    const double density = TablePosition(Density(point));
    // At least 1, so a window with equal ends does not divide by zero.
    const double windowWidth =
        std::max(static_cast<double>(settings.densityWindowMax - settings.densityWindowMin), 1.0);
    // Densities outside the window become black or white here, while MarchMaximum leaves them out.
    return std::clamp((density - settings.densityWindowMin) / windowWidth, 0.0, 1.0);
}

// The opacity gathered in front of the slice plane at a pixel's centre, or nothing if no plane is
// met there. It composites even when the settings ask for maximum intensity.
std::optional<double> ReferenceRayCaster::OpacityAtSlicePlane(const Settings& settings, int x,
                                                              int y, int width, int height) const {
    const std::array<double, 16> inverseMvp =
        Inverse(Product(Product(ToDoubles(settings.projection), ToDoubles(settings.view)),
                        ToDoubles(settings.model)));
    const Ray ray = PixelRay(settings, inverseMvp, x + 0.5, y + 0.5, width, height);
    if (!SlicePlaneCrossing(settings, ray)) {
        return std::nullopt;
    }
    // The range already ends at the plane, so March needs no limit of its own; element 3 is the
    // opacity.
    return March(settings, ray, ShownSamples(settings, ray, PixelOffset(x, y)))[3];
}

} // namespace Corvane::Testing
