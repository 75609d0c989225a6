#pragma once

#include "corvane/math/Vector3.h"
#include "corvane/opengl/OpenglGpuProgram.h"

#include <boost/shared_ptr.hpp>

#include <array>
#include <vector>

namespace Corvane {

// What the slice views draw beside Render's picture: planes of the volume that Render holds on
// texture unit 0, lines, filled rectangles, and a copy of part of the frame to another place.
// Everything is in window pixels from the lower-left corner; every call leaves the GL state as
// Render's drawing expects it (its program current, unit 0 active with 3D texturing on).
// Construction makes no GL call; Init needs Render's Init done.
class SlicePainter {
public:
    struct Rectangle {
        int left;
        int bottom;
        int width;
        int height;
    };
    struct Corner {
        float x;
        float y;
        Vector3 textureCoordinate;
    };
    struct Segment {
        float fromX;
        float fromY;
        float toX;
        float toY;
    };

    SlicePainter(int width, int height);
    SlicePainter(const SlicePainter&) = delete;
    SlicePainter& operator=(const SlicePainter&) = delete;

    void Init();
    void Reshape(int width, int height);

    // The volume over the quadrilateral of four corners (counter-clockwise from the lower left),
    // clipped to pane, grey from black at table position windowMin to white at windowMax.
    // volumeSize is in voxels, for the edge voxels' centres. densityScale turns a density read
    // back into table positions (ValueMapping::PositionScale).
    void DrawSlice(const Rectangle& pane, const std::array<Corner, 4>& corners,
                   const Vector3& volumeSize, float windowMin, float windowMax,
                   float densityScale = 255.0f);
    void DrawSegments(const Rectangle& pane, const std::vector<Segment>& segments,
                      const Vector3& colour);
    void Fill(const Rectangle& rectangle, const Vector3& colour);
    // Everything drawn from ClipTo to Unclip (Render's text too) stays within the rectangle.
    void ClipTo(const Rectangle& rectangle);
    void Unclip();
    // Copies the frame's pixels of from to the same size at (toLeft, toBottom).
    void CopyPixels(const Rectangle& from, int toLeft, int toBottom);

private:
    void Begin(const Rectangle& clip);
    void End();

    int m_width;
    int m_height;
    boost::shared_ptr<OpenglGpuProgram> m_program;
    int m_previousProgram;
};

} // namespace Corvane
