#pragma once

#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"

namespace Corvane {

// The ray of the 3D view's pixel under the pointer, in model space (the proxy cube's), from the
// eye: the line the ray-casting march follows for that pixel.
struct PickingRay {
    Vector3 origin;
    // Of unit length.
    Vector3 direction;

    // (x, y) in pixels from the pane's lower-left corner, pixel centres at half numbers; the
    // projection is a symmetric perspective but for a magnification and a pan after it
    // (ViewFraming); the model and view matrices are rigid.
    static PickingRay Through(const Matrix4& projection, const Matrix4& view, const Matrix4& model,
                              int paneWidth, int paneHeight, double x, double y);
};

} // namespace Corvane
