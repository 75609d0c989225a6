/*
 * Follows one ray through the volume on the CPU and returns the first sample at which the gathered
 * opacity passes PickedOpacity. The constructor keeps the codes and takes only the alphas out of
 * the table. FirstVisible clips the ray to the bounding box, then takes each sample through
 * Density, which blends eight Voxel reads, and Opacity, which looks the result up in those alphas.
 * Marching changes no member, so a result depends only on the arguments and on what the
 * constructor stored.
 */
#include "corvane/scene/PickingMarch.h"

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

const int ChannelsPerEntry = 4;

// Distances along the ray from its origin; leave below enter means that the ray misses the box.
struct Segment {
    double enter;
    double leave;
};

// The shader's slab test; an eye inside the box starts where it stands.
Segment IntersectBox(const PickingRay& ray, const Vector3& boxMin, const Vector3& boxMax) {
    const double origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const double low[3] = {boxMin.x, boxMin.y, boxMin.z};
    const double high[3] = {boxMax.x, boxMax.y, boxMax.z};
    // Entering no earlier than 0 cuts off what lies behind the eye. A box wholly behind it ends
    // with a negative leave, which FirstVisible sees as a miss.
    Segment segment{0.0, 1e30};
    for (int axis = 0; axis < 3; ++axis) {
        // A zero component gives an infinite inverse. With the origin strictly between the two
        // planes the distances are infinities of opposite sign and leave the segment as it is;
        // outside them they share a sign and empty it.
        const double inverse = 1.0 / direction[axis];
        const double toLow = (low[axis] - origin[axis]) * inverse;
        const double toHigh = (high[axis] - origin[axis]) * inverse;
        segment.enter = std::max(segment.enter, std::min(toLow, toHigh));
        segment.leave = std::min(segment.leave, std::max(toLow, toHigh));
    }
    return segment;
}

} // namespace

PickingMarch::PickingMarch(boost::shared_array<unsigned char> codes, const Volume::Size& size,
                           const ValueMapping& mapping, const float* table)
    : m_codes(std::move(codes)), m_size(size), m_mapping(mapping),
      m_alpha(static_cast<std::size_t>(mapping.Entries())) {
    // The alphas are copied, so the caller's table need not outlive the constructor.
    for (int entry = 0; entry < mapping.Entries(); ++entry) {
        m_alpha[static_cast<std::size_t>(entry)] = table[ChannelsPerEntry * entry + 3];
    }
}

double PickingMarch::Voxel(int x, int y, int z) const {
    if (x < 0 || y < 0 || z < 0 || x >= m_size[0] || y >= m_size[1] || z >= m_size[2]) {
        return 0.0;
    }
    // Counts voxels, not bytes, and is widened before multiplying so that large volumes do not
    // overflow an int. In a 4 x 3 x 2 volume, voxel (1, 2, 1) is 1 + 4 * (2 + 3 * 1) = 21.
    const std::size_t index =
        static_cast<std::size_t>(x) +
        static_cast<std::size_t>(m_size[0]) *
            (static_cast<std::size_t>(y) +
             static_cast<std::size_t>(m_size[1]) * static_cast<std::size_t>(z));
    return m_mapping.BytesPerVoxel() == 2
               ? reinterpret_cast<const unsigned short*>(m_codes.get())[index]
               : m_codes[index];
}

double PickingMarch::Density(const ScanPoint& textureCoordinate) const {
    int low[3];
    double weight[3];
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Voxel centres lie half a voxel in from the edge: with 4 voxels, coordinate 0.5 gives
        // index 1.5, so voxels 1 and 2 weigh one half each.
        const double index = textureCoordinate[axis] * m_size[axis] - 0.5;
        // Floor, not a plain cast: index -0.25 must give voxel -1 with weight 0.75, where a cast
        // would give 0 and a negative weight.
        low[axis] = static_cast<int>(std::floor(index));
        weight[axis] = index - low[axis];
    }
    double sum = 0.0;
    // The three bits of corner choose the lower or upper neighbour on x, y and z; the eight
    // weights add up to 1.
    for (int corner = 0; corner < 8; ++corner) {
        const int dx = corner & 1;
        const int dy = (corner >> 1) & 1;
        const int dz = (corner >> 2) & 1;
        const double cornerWeight = (dx ? weight[0] : 1.0 - weight[0]) *
                                    (dy ? weight[1] : 1.0 - weight[1]) *
                                    (dz ? weight[2] : 1.0 - weight[2]);
        sum += cornerWeight * Voxel(low[0] + dx, low[1] + dy, low[2] + dz);
    }
    return sum / m_mapping.HighestCode();
}

// The table's position = density * the mapping's position scale (255 for bytes), linear between
// entries.
double PickingMarch::Opacity(double density) const {
    const int entries = static_cast<int>(m_alpha.size());
    const double position = std::clamp(density * m_mapping.PositionScale(), 0.0, entries - 1.0);
    // Stops one short of the last entry so that below + 1 exists: with 256 entries, position 255
    // gives below 254 and above 1. The table needs at least two entries.
    const int below = std::min(static_cast<int>(position), entries - 2);
    const double above = position - below;
    return (1.0 - above) * m_alpha[static_cast<std::size_t>(below)] +
           above * m_alpha[static_cast<std::size_t>(below + 1)];
}

std::optional<ScanPoint> PickingMarch::FirstVisible(const PickingRay& ray,
                                                    const Settings& settings) const {
    if (settings.step <= 0.0f || settings.steps <= 0) {
        return std::nullopt;
    }
    const Segment segment = IntersectBox(ray, settings.bboxMin, settings.bboxMax);
    const double step = settings.step;
    const double span = (segment.leave - segment.enter) / step;
    if (span < 0.0) {
        return std::nullopt;
    }
    // The entry itself is a sample, hence the added 1: a span of 2.5 steps has samples at 0, 1 and
    // 2. The smaller number is taken before the cast, as a huge span would not fit an int.
    const int count = static_cast<int>(std::min(std::floor(span) + 1.0, double(settings.steps)));
    // At twice the reference step the transparency is squared: alpha 0.2 becomes 1 - 0.8 * 0.8 =
    // 0.36.
    const double exponent = step / settings.referenceStep;
    const Vector3 sides = settings.volumeBoxMax - settings.volumeBoxMin;
    const double sideLength[3] = {sides.x, sides.y, sides.z};
    double gathered = 0.0;
    for (int sample = 0; sample < count; ++sample) {
        const Vector3 point =
            ray.origin + ray.direction * static_cast<float>(segment.enter + sample * step);
        const Vector3 offset = point - settings.volumeBoxMin;
        const double inVolume[3] = {offset.x, offset.y, offset.z};
        ScanPoint texture{};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            texture[axis] = inVolume[axis] / sideLength[axis];
        }
        const double alpha =
            1.0 - std::pow(1.0 - std::min(Opacity(Density(texture)), 1.0), exponent);
        // Front to back, each sample adds only to what still shines through: 0.4 gathered and
        // alpha 0.3 give 0.4 + 0.6 * 0.3 = 0.58, which ends the march.
        gathered += (1.0 - gathered) * alpha;
        if (gathered > PickedOpacity) {
            return ScanPoint{texture[0] * m_size[0] - 0.5, texture[1] * m_size[1] - 0.5,
                             texture[2] * m_size[2] - 0.5};
        }
    }
    return std::nullopt;
}

} // namespace Corvane
