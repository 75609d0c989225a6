/*
 * Turns an eye two units from the origin about the Y axis, aims the view at the origin, and
 * converts the eye to model space.
 */
#include "OrbitedCamera.h"

namespace Corvane {

OrbitedCamera::OrbitedCamera(const Scene& scene, float degrees) {
    Matrix4 turn;
    turn.SetRotationY(degrees);
    const Vector3 eye = turn.TransformPoint(Vector3(0.0f, 0.0f, 2.0f));
    view.SetLookAt(eye, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
    modelPosition = scene.GetModelMatrix().InverseRigid().TransformPoint(eye);
}

} // namespace Corvane
