#pragma once

#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"
#include "corvane/scene/Scene.h"

namespace Corvane {

// The viewer's camera after an orbit of the given degrees from its start: the eye at (0, 0, 2)
// turned about the vertical axis through the target, as a left drag turns it, with its view matrix
// and its position in the scene's model space (what the renderer's camera setter takes).
struct OrbitedCamera {
    OrbitedCamera(const Scene& scene, float degrees);

    Vector3 modelPosition;
    Matrix4 view;
};

} // namespace Corvane
