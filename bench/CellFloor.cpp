/*
 * Counts on the CPU the samples a renderer would take if it skipped exactly the cells in which
 * nothing can show. CountFrame sends a ray through each pixel, cuts it to the unit cube and hands
 * it to CountRay, which steps along it, asks CellMayShow about each sample and gathers opacity
 * from Density and Opacity until the ray is opaque enough. The counts are totalled both ray by ray
 * and by groups of pixels that wait for their longest ray.
 */
#include "CellFloor.h"

#include "corvane/render/Render.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Corvane {

namespace {

using Vec = std::array<double, 3>;

Vec ToVec(const Vector3& v) {
    return {v.x, v.y, v.z};
}

// With a direction of length 1, distances along the ray are in texture-space units, the same units
// in which CountFrame applies the step.
Vec Normalised(const Vec& v) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

// The shader's per-pixel start offset (interleaved gradient noise), in single precision as there.
float PixelOffset(float x, float y) {
    const float inner = x * 0.06711056f + y * 0.00583715f;
    const float scaled = 52.9829189f * (inner - std::floor(inner));
    return scaled - std::floor(scaled);
}

// Where the ray meets the unit cube: {enter, leave}, enter clamped to the eye; leave < enter when
// it misses.
std::array<double, 2> IntersectUnitCube(const Vec& origin, const Vec& direction) {
    double enter = 0.0;
    double leave = 1.0e30;
    for (int axis = 0; axis < 3; ++axis) {
        // A component of 0 gives an infinite inverse. With the origin at 0.5 on that axis the
        // limits become minus and plus infinity and cut nothing; with it at 2 both have the same
        // sign and the ray misses.
        const double inverse = 1.0 / direction[axis];
        double toMin = (0.0 - origin[axis]) * inverse;
        double toMax = (1.0 - origin[axis]) * inverse;
        if (toMin > toMax) {
            std::swap(toMin, toMax);
        }
        enter = std::max(enter, toMin);
        leave = std::min(leave, toMax);
    }
    return {enter, leave};
}

} // namespace

CellFloor::CellFloor(const BenchVolume& volume, const DensityRangeLevels& levels,
                     const float* table)
    : m_volume(volume), m_levels(levels), m_table(table) {
    // The visible runs are taken from the table as it stands now. When the table changes, a new
    // CellFloor is needed, which is why MeasureVolume builds one after each move of the sweep.
    m_visibleRuns.Update(table);
}

CellFloor::Count CellFloor::CountFrame(const PictureSize& size, const OrbitedCamera& camera,
                                       const Scene& scene) const {
    // A pixel's ray in camera space runs through (ndc.x / P00, ndc.y / P11, -1).
    const Matrix4 projection = Render::ProjectionMatrix();
    const Matrix4 cameraToWorld = camera.view.InverseRigid();
    const Matrix4 worldToModel = scene.GetModelMatrix().InverseRigid();
    const Vec eye = ToVec(camera.modelPosition);
    Count count;
    // Rounds up, so that a partly filled group at the right or upper edge has its own entry: 10
    // pixels in groups of 4 would need (10 + 3) / 4 = 3.
    const int groupsAcross = (size.width + GroupWidth - 1) / GroupWidth;
    const int groupsUp = (size.height + GroupHeight - 1) / GroupHeight;
    std::vector<std::int64_t> longestInGroup(static_cast<std::size_t>(groupsAcross) * groupsUp, 0);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const float centreX = static_cast<float>(x) + 0.5f;
            const float centreY = static_cast<float>(y) + 0.5f;
            const Vector3 inCamera(
                (2.0f * centreX / static_cast<float>(size.width) - 1.0f) / projection.Data()[0],
                (2.0f * centreY / static_cast<float>(size.height) - 1.0f) / projection.Data()[5],
                -1.0f);
            const Vec inModel =
                ToVec(worldToModel.TransformPoint(cameraToWorld.TransformPoint(inCamera)));
            const Ray ray{
                eye, Normalised({inModel[0] - eye[0], inModel[1] - eye[1], inModel[2] - eye[2]})};
            const std::array<double, 2> segment = IntersectUnitCube(ray.origin, ray.direction);
            if (segment[1] < segment[0]) {
                continue;
            }
            // Counted before the sample test below, so a pixel on the cube is covered even when
            // its ray takes no sample. MeasureView derives the naive shader's sample total from
            // this count.
            ++count.coveredPixels;
            const float step = scene.GetStep();
            const double first = segment[0] + PixelOffset(centreX, centreY) * step;
            const double span = (segment[1] - first) / step;
            // A negative span means that the offset has pushed the first sample past the far side.
            // Otherwise both ends count: a span of 4.3 steps holds samples 0 to 4, floor(4.3) + 1
            // = 5, capped at the scene's number of steps.
            if (span >= 0.0) {
                const int samples =
                    static_cast<int>(std::min(std::floor(span) + 1.0, double(scene.GetSteps())));
                const std::int64_t taken = CountRay(ray, static_cast<float>(first), step, samples);
                count.cellSamples += taken;
                std::int64_t& longest = longestInGroup[static_cast<std::size_t>(
                    (y / GroupHeight) * groupsAcross + x / GroupWidth)];
                longest = std::max(longest, taken);
            }
        }
    }
    for (const std::int64_t longest : longestInGroup) {
        // The whole group is charged for its longest ray, including pixels that miss the cube or
        // lie beyond the picture's edge. Four pixels taking 7, 3, 0 and 0 samples would count as 4
        // * 7 = 28, not 10.
        count.lockStepSamples += GroupWidth * GroupHeight * longest;
    }
    return count;
}

std::int64_t CellFloor::CountRay(const Ray& ray, float first, float step, int samples) const {
    // Adjusts opacity to the step length: at twice the reference step, an alpha of 0.5 becomes 1 -
    // 0.5^2 = 0.75.
    const double exponent = step / Render::ReferenceStep;
    double gathered = 0.0;
    std::int64_t taken = 0;
    for (int i = 0; i < samples && gathered < Render::OpaqueEnough; ++i) {
        // Computed from the index rather than by adding the step each time, so rounding errors do
        // not build up along the ray.
        const double along = first + i * static_cast<double>(step);
        const Vec point{ray.origin[0] + along * ray.direction[0],
                        ray.origin[1] + along * ray.direction[1],
                        ray.origin[2] + along * ray.direction[2]};
        // A skipped position still uses up one of the ray's steps but is neither counted nor
        // composited.
        if (!CellMayShow(point)) {
            continue;
        }
        ++taken;
        const double alpha = Opacity(Density(point));
        // Front-to-back compositing: each sample covers only what is still clear, so 0.5 gathered
        // and 0.75 new give 0.5 + 0.5 * 0.75 = 0.875. Capping alpha at 1 keeps the base of pow
        // from going negative, which would give NaN for a fractional exponent.
        gathered += (1.0 - gathered) * (1.0 - std::pow(1.0 - std::min(alpha, 1.0), exponent));
    }
    return taken;
}

// The cell of a texture-space point: floor((v + 1) / 2) for its voxel-space coordinate v.
bool CellFloor::CellMayShow(const Vec& point) const {
    const int cellCounts[3] = {m_levels.CellsX(), m_levels.CellsY(), m_levels.CellsZ()};
    const int voxelCounts[3] = {m_volume.volume.Width(), m_volume.volume.Height(),
                                m_volume.volume.Depth()};
    int cell[3];
    for (int axis = 0; axis < 3; ++axis) {
        // Voxel centres lie at whole coordinates. With 256 voxels, 0.5 maps to 127.5 and to cell
        // floor(128.5 / 2) = 64, which spans coordinates 127 to 129 and so holds both voxels that
        // interpolation reads there. The clamp keeps points on or just outside a face in an
        // existing cell.
        const double voxel = point[axis] * voxelCounts[axis] - 0.5;
        cell[axis] =
            std::clamp(static_cast<int>(std::floor((voxel + 1.0) / 2.0)), 0, cellCounts[axis] - 1);
    }
    const std::array<int, 2> range = m_levels.Range(0, cell[0], cell[1], cell[2]);
    return m_visibleRuns.Visible(range[0], range[1]);
}

// Trilinear interpolation with a zero border, in density units 0..255.
double CellFloor::Density(const Vec& point) const {
    const int counts[3] = {m_volume.volume.Width(), m_volume.volume.Height(),
                           m_volume.volume.Depth()};
    int low[3];
    double weight[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double voxel = point[axis] * counts[axis] - 0.5;
        // floor, not a plain cast: a point on the lower face has coordinate -0.5, which must give
        // voxel -1 with weight 0.5, so that it blends half with the zero border.
        low[axis] = static_cast<int>(std::floor(voxel));
        weight[axis] = voxel - low[axis];
    }
    const auto voxelAt = [&](int x, int y, int z) -> double {
        if (x < 0 || y < 0 || z < 0 || x >= counts[0] || y >= counts[1] || z >= counts[2]) {
            return 0.0;
        }
        // x runs fastest, then y, then z. The index is built in std::size_t so that a large volume
        // does not overflow int.
        return m_volume.volume
            .Voxels()[static_cast<std::size_t>(x) +
                      static_cast<std::size_t>(counts[0]) *
                          (static_cast<std::size_t>(y) + static_cast<std::size_t>(counts[1]) * z)];
    };
    double density = 0.0;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of corner choose the lower or upper neighbour on each axis: 5 is binary
        // 101, so dx = 1, dy = 0, dz = 1.
        const int dx = corner & 1;
        const int dy = (corner >> 1) & 1;
        const int dz = (corner >> 2) & 1;
        const double w = (dx ? weight[0] : 1.0 - weight[0]) * (dy ? weight[1] : 1.0 - weight[1]) *
                         (dz ? weight[2] : 1.0 - weight[2]);
        if (w > 0.0) {
            density += w * voxelAt(low[0] + dx, low[1] + dy, low[2] + dz);
        }
    }
    return density;
}

// The table's alpha under linear filtering: density d finds entry d at its centre.
double CellFloor::Opacity(double density) const {
    const int below = std::clamp(static_cast<int>(std::floor(density)), 0, 255);
    // At density 255 both entries are the last one, so nothing is read past the table. In between,
    // 100.25 gives 0.75 of entry 100 and 0.25 of entry 101; alpha is the fourth float of an entry.
    const int above = std::min(below + 1, 255);
    const double fraction = density - below;
    return (1.0 - fraction) * m_table[4 * below + 3] + fraction * m_table[4 * above + 3];
}

} // namespace Corvane
