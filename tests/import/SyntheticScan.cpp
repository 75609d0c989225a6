/*
 * Samples a density function on a voxel grid to make scan values, and builds grids placed by their
 * centre. The geometry given to the constructor sets both how many values there are and the
 * physical points at which the density is asked.
 */
#include "SyntheticScan.h"

#include <utility>

namespace Corvane::Testing {

SyntheticScan::SyntheticScan(const VolumeGeometry& geometry, Density density)
    : m_geometry(geometry), m_density(std::move(density)) {}

std::vector<float> SyntheticScan::Values() const {
    const std::array<std::size_t, 3>& size = m_geometry.size;
    std::vector<float> values;
    values.reserve(size[0] * size[1] * size[2]);
    // Centres of three equal parts of a voxel, which reaches from -0.5 to 0.5 around its index.
    // The 3 x 3 x 3 samples are averaged, so an edge through a voxel gives a value in between.
    const double offsets[3] = {-1.0 / 3.0, 0.0, 1.0 / 3.0};
    // x runs fastest, so voxel (x, y, z) lands at x + size[0] * (y + size[1] * z).
    for (std::size_t z = 0; z < size[2]; ++z) {
        for (std::size_t y = 0; y < size[1]; ++y) {
            for (std::size_t x = 0; x < size[0]; ++x) {
                double sum = 0.0;
                for (double dz : offsets) {
                    for (double dy : offsets) {
                        for (double dx : offsets) {
                            const VolumeGeometry::Vector index = {static_cast<double>(x) + dx,
                                                                  static_cast<double>(y) + dy,
                                                                  static_cast<double>(z) + dz};
                            sum += m_density(m_geometry.PhysicalPoint(index));
                        }
                    }
                }
                values.push_back(static_cast<float>(sum / 27.0));
            }
        }
    }
    return values;
}

VolumeGeometry SyntheticScan::Centred(const std::array<std::size_t, 3>& size,
                                      const VolumeGeometry::Vector& spacing,
                                      const std::array<VolumeGeometry::Vector, 3>& axes,
                                      const VolumeGeometry::Vector& centre) {
    VolumeGeometry geometry;
    geometry.size = size;
    geometry.spacing = spacing;
    geometry.axes = axes;
    geometry.origin = centre;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Half the way from the first voxel's centre to the last: 25 voxels at spacing 1 give 12,
        // so along axis (-1, 0, 0) a centre at 10 puts the origin at 10 + 12 = 22.
        const double half = 0.5 * static_cast<double>(size[axis] - 1) * spacing[axis];
        for (std::size_t component = 0; component < 3; ++component) {
            geometry.origin[component] -= half * axes[axis][component];
        }
    }
    return geometry;
}

} // namespace Corvane::Testing
