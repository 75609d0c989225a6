#pragma once

#include "corvane/scene/ScanPoint.h"
#include "corvane/volume/Volume.h"

#include <array>

namespace Corvane {

// The one point the slice views share: always a voxel of the volume, so that every slice view
// shows a plane of voxels as they are. It starts at the volume's centre (the upper of the two
// middle voxels along an even axis).
class Crosshair {
public:
    using Voxel = std::array<int, 3>;

    explicit Crosshair(const Volume::Size& size);

    const Voxel& Point() const { return m_point; }
    // The nearest voxel to a point, within the volume.
    void MoveTo(const ScanPoint& point);
    // Along one axis by whole voxels, stopping at the volume's first and last slice; returns
    // whether the point moved.
    bool Step(int axis, int voxels);
    static Voxel Centre(const Volume::Size& size);

private:
    Volume::Size m_size;
    Voxel m_point;
};

} // namespace Corvane
