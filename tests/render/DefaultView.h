#pragma once

#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"

namespace Corvane::Testing {

// The viewer's placement of the volume and its camera: the scene's model matrix (the unit cube
// centred on the origin and turned upright), the tools' OrbitedCamera turned by orbitDegrees, and
// the renderer's fixed projection.
class DefaultView {
public:
    explicit DefaultView(float orbitDegrees = 0.0f);

    const Matrix4& Model() const { return m_model; }
    const Matrix4& View() const { return m_view; }
    // The renderer's fixed projection: 45 degrees, aspect 4/3, near 0.1, far 1000.
    const Matrix4& Projection() const { return m_projection; }
    const Vector3& CameraInModelSpace() const { return m_cameraInModelSpace; }

private:
    Matrix4 m_model;
    Matrix4 m_view;
    Matrix4 m_projection;
    Vector3 m_cameraInModelSpace;
};

} // namespace Corvane::Testing
