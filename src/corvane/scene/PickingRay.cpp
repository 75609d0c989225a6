#include "corvane/scene/PickingRay.h"

namespace Corvane {

PickingRay PickingRay::Through(const Matrix4& projection, const Matrix4& view, const Matrix4& model,
                               int paneWidth, int paneHeight, double x, double y) {
    const float* scale = projection.Data();
    const double deviceX = 2.0 * x / paneWidth - 1.0;
    const double deviceY = 2.0 * y / paneHeight - 1.0;
    // Eye space looks down -z; the projection scales x by its element (0, 0) and y by (1, 1), and
    // a pan moves them by minus elements (0, 2) and (1, 2) at z = -1.
    const Vector3 inEye(static_cast<float>((deviceX + scale[2]) / scale[0]),
                        static_cast<float>((deviceY + scale[6]) / scale[5]), -1.0f);
    const Matrix4 eyeToModel = (view * model).InverseRigid();
    PickingRay ray;
    ray.origin = eyeToModel.TransformPoint(Vector3(0.0f, 0.0f, 0.0f));
    ray.direction = eyeToModel.TransformPoint(inEye) - ray.origin;
    ray.direction.Normalize();
    return ray;
}

} // namespace Corvane
