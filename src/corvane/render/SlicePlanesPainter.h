#pragma once

#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"
#include "corvane/opengl/OpenglGpuProgram.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <vector>

namespace Corvane {

// The slice planes in Render's picture, opaque, with correct depth against the volume: the planes
// are drawn first, in grey through the density window like the slice views, the nearest in front;
// then Render's march, which ends each ray where it reaches a plane through the given point and
// is blended over what lies there. Rays that reach no plane draw as they do without planes.
// Construction makes no GL call; Init needs Render's Init done, and leaves its program current.
class SlicePlanesPainter {
public:
    struct Corner {
        Vector3 position;
        Vector3 textureCoordinate;
    };
    using Polygon = std::vector<Corner>;

    struct Planes {
        // Convex, in model space.
        std::vector<Polygon> polygons;
        // Where the three planes cross, in the volume's texture space.
        Vector3 texturePoint;
        // The projection, view and model matrices' product.
        Matrix4 modelToClip;
        // Voxels along each axis, for the edge voxels' centres.
        Vector3 volumeSize;
        int densityWindowMin;
        int densityWindowMax;
        // Turns a density read back into the window's table positions
        // (ValueMapping::PositionScale).
        float densityScale;
    };

    SlicePlanesPainter() = default;
    SlicePlanesPainter(const SlicePlanesPainter&) = delete;
    SlicePlanesPainter& operator=(const SlicePlanesPainter&) = delete;

    void Init();
    // The planes in the lower-left width x height pixels, then drawVolume, which must draw
    // Render's picture there (Draw, or DrawReducedTo the same size). Render's program must be
    // current, as Render leaves it. Leaves the GL state as it found it, and Render's march as it
    // is without planes.
    void Draw(const Planes& planes, int width, int height, const std::function<void()>& drawVolume);

private:
    void DrawPolygons(const Planes& planes, int width, int height);
    // On the march's program, which is current; its locations looked up once per program.
    void SetMarchUniforms(bool shown, const Vector3& texturePoint);

    boost::shared_ptr<OpenglGpuProgram> m_program;
    unsigned int m_marchProgram = 0;
    int m_shownLocation = -1;
    int m_pointLocation = -1;
};

} // namespace Corvane
