#pragma once

#include "corvane/math/Vector3.h"
#include "corvane/scene/ClipPlane.h"
#include "corvane/scene/Crosshair.h"
#include "corvane/volume/Volume.h"

#include <vector>

namespace Corvane {

// The three slice planes through the crosshair as the 3D view shows them: each is the volume's
// plane of voxels through the crosshair, cut to the box that shows (the volume's box within the
// crop box) and to the clip plane's kept side, as a convex polygon in model space.
class SlicePlanes {
public:
    struct Corner {
        Vector3 position;
        // The volume's texture coordinate at the corner.
        Vector3 textureCoordinate;
    };
    using Polygon = std::vector<Corner>;

    // The volume lies between volumeMin and volumeMax in model space, size voxels along each axis.
    SlicePlanes(const Vector3& volumeMin, const Vector3& volumeMax, const Volume::Size& size,
                const Crosshair::Voxel& point);

    // The crosshair voxel's centre in texture space: the planes cross there.
    Vector3 TexturePoint() const;
    // The planes that show, across x, y and z in that order; a plane wholly cut away is left out.
    std::vector<Polygon> Shown(const Vector3& cropMin, const Vector3& cropMax,
                               const ClipPlane::KeptSide& keptSide) const;

private:
    Corner CornerAt(const Vector3& position) const;
    Polygon KeptPart(const Polygon& polygon, const ClipPlane::KeptSide& keptSide) const;

    Vector3 m_volumeMin;
    Vector3 m_volumeMax;
    Vector3 m_texturePoint;
};

} // namespace Corvane
