#pragma once

#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"
#include "corvane/opengl/OpenglGpuProgram.h"
#include "corvane/render/OccupiedBricks.h"

#include <memory>
#include <vector>

namespace Corvane {

// Marks in the stencil buffer the pixels whose rays cross a brick that may show, so that the
// march runs only there: a pixel whose ray meets no such brick would only have leapt through
// empty space to the background. Drawn with the renderer's own vertex shader, so the bricks land
// where the cube's march finds them. Without a stencil buffer nothing is culled.
class OccupancyMask {
public:
    OccupancyMask(const DensityRangeLevels& levels, int width, int height, int depth);
    ~OccupancyMask();
    OccupancyMask(const OccupancyMask&) = delete;
    OccupancyMask& operator=(const OccupancyMask&) = delete;

    // The faces for what the table (or the projection's window) lets show; model space is the
    // volume box's.
    void Update(const OccupiedBricks::Shows& shows, const Vector3& boxMin, const Vector3& boxMax);
    void SetMatrices(const Matrix4& modelMatrix, const Matrix4& viewMatrix,
                     const Matrix4& projectionMatrix);
    // Marks the pixels and leaves the stencil test on for them. The program, colour and depth
    // writes are restored; the vertex arrays are not (the mask's buffer on GL_ARRAY_BUFFER,
    // texture coordinates off): the caller binds its geometry again.
    void Mark();
    // Turns the stencil test off again.
    static void Unmark();
    // Triangles the last Update made.
    std::size_t TriangleCount() const { return m_faces.size() / 9; }

private:
    OccupiedBricks m_bricks;
    std::unique_ptr<OpenglGpuProgram> m_program;
    std::vector<float> m_faces;
    // The faces on the GPU, in a buffer made once for the most faces there can be, so that the
    // mask's memory stays what it was at start-up however the table changes.
    unsigned int m_buffer;
    bool m_hasStencil;
};

} // namespace Corvane
