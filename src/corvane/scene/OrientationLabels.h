#pragma once

#include "corvane/math/Matrix4.h"
#include "corvane/scene/SliceOrientation.h"

namespace Corvane {

// The patient's directions (R, L, A, P, S, I) at the middle of each edge of a view.
class OrientationLabels {
public:
    struct Edges {
        char right;
        char top;
        char left;
        char bottom;
    };

    static Edges ForSlice(SliceOrientation orientation);
    // For the 3D view: the direction whose picture on screen points most nearly toward each edge,
    // the volume's axes taken through the model and view matrices.
    static Edges ForVolume(const Matrix4& viewMatrix, const Matrix4& modelMatrix);
};

} // namespace Corvane
