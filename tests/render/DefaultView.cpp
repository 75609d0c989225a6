#include "DefaultView.h"

#include "corvane/scene/Scene.h"

namespace Corvane::Testing {

DefaultView::DefaultView(float orbitDegrees) : m_model(Scene().GetModelMatrix()) {

    Matrix4 orbit;
    orbit.SetRotationY(orbitDegrees);
    const Vector3 eye = orbit.TransformPoint(Vector3(0.0f, 0.0f, 2.0f));
    m_view.SetLookAt(eye, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
    m_projection.SetPerspective(45.0f, 1.3333334f, 0.1f, 1000.0f);
    m_cameraInModelSpace = m_model.InverseRigid().TransformPoint(eye);
}

} // namespace Corvane::Testing
