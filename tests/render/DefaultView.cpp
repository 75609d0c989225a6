/*
 * Sets up the default view's matrices and model-space camera position from a temporary scene and a
 * camera orbited by the given angle.
 */
#include "DefaultView.h"

#include "OrbitedCamera.h"
#include "corvane/scene/Scene.h"

namespace Corvane::Testing {

DefaultView::DefaultView(float orbitDegrees) {
    const Scene scene;
    const OrbitedCamera camera(scene, orbitDegrees);
    m_model = scene.GetModelMatrix();
    m_view = camera.view;
    m_projection.SetPerspective(45.0f, 1.3333334f, 0.1f, 1000.0f);
    m_cameraInModelSpace = camera.modelPosition;
}

} // namespace Corvane::Testing
