#pragma once

#include "VolumeGeometry.h"

#include <functional>
#include <vector>

namespace Corvane::Testing {

// A scan made up in a test: a geometry and a density given at every LPS point. Voxel values are
// the density averaged over 3 x 3 x 3 points inside each voxel, so a small blob keeps its centre
// however it falls on the voxel lattice.
class SyntheticScan {
public:
    using Density = std::function<float(const VolumeGeometry::Vector& point)>;

    SyntheticScan(const VolumeGeometry& geometry, Density density);

    const VolumeGeometry& Geometry() const { return m_geometry; }
    // First axis fastest.
    std::vector<float> Values() const;

    // A geometry whose box, voxels included to their outer faces, is centred on centre.
    static VolumeGeometry Centred(const std::array<std::size_t, 3>& size,
                                  const VolumeGeometry::Vector& spacing,
                                  const std::array<VolumeGeometry::Vector, 3>& axes,
                                  const VolumeGeometry::Vector& centre);

private:
    VolumeGeometry m_geometry;
    Density m_density;
};

} // namespace Corvane::Testing
