#include "corvane/scene/OrientationLabels.h"

#include "corvane/math/Vector3.h"
#include "corvane/scene/SliceView.h"

#include <array>

namespace Corvane {

namespace {

struct Direction {
    char letter;
    Vector3 alongVolume;
};

// The volume's x grows toward the patient's right, y toward the back and z toward the feet; each
// axis's growing direction first.
const std::array<Direction, 6> Directions = {{{'R', Vector3(1.0f, 0.0f, 0.0f)},
                                              {'L', Vector3(-1.0f, 0.0f, 0.0f)},
                                              {'P', Vector3(0.0f, 1.0f, 0.0f)},
                                              {'A', Vector3(0.0f, -1.0f, 0.0f)},
                                              {'I', Vector3(0.0f, 0.0f, 1.0f)},
                                              {'S', Vector3(0.0f, 0.0f, -1.0f)}}};

char Nearest(const Matrix4& volumeToEye, const Vector3& toEdge) {
    const Vector3 origin = volumeToEye.TransformPoint(Vector3(0.0f, 0.0f, 0.0f));
    char best = Directions[0].letter;
    float bestAlignment = -2.0f;
    for (const Direction& direction : Directions) {
        // Unit directions stay unit under the rigid transform; the one that keeps the most of its
        // length along the edge's way wins, not one nearly along the line of sight.
        const Vector3 inEye = volumeToEye.TransformPoint(direction.alongVolume) - origin;
        const float alignment = inEye.Dot(toEdge);
        if (alignment > bestAlignment) {
            bestAlignment = alignment;
            best = direction.letter;
        }
    }
    return best;
}

// The letter of the way index axis grows (increasing) or falls.
char AlongAxis(int axis, bool increasing) {
    return Directions[static_cast<std::size_t>(2 * axis + (increasing ? 0 : 1))].letter;
}

} // namespace

OrientationLabels::Edges OrientationLabels::ForSlice(SliceOrientation orientation) {
    const Volume::Size oneVoxel = {1, 1, 1};
    const Volume::Spacing unitSpacing = {1.0f, 1.0f, 1.0f};
    const SliceView view(orientation, oneVoxel, unitSpacing, 1, 1);
    return {AlongAxis(view.RightAxis(), view.RightIncreasing()),
            AlongAxis(view.UpAxis(), view.UpIncreasing()),
            AlongAxis(view.RightAxis(), !view.RightIncreasing()),
            AlongAxis(view.UpAxis(), !view.UpIncreasing())};
}

OrientationLabels::Edges OrientationLabels::ForVolume(const Matrix4& viewMatrix,
                                                      const Matrix4& modelMatrix) {
    const Matrix4 volumeToEye = viewMatrix * modelMatrix;
    return {Nearest(volumeToEye, Vector3(1.0f, 0.0f, 0.0f)),
            Nearest(volumeToEye, Vector3(0.0f, 1.0f, 0.0f)),
            Nearest(volumeToEye, Vector3(-1.0f, 0.0f, 0.0f)),
            Nearest(volumeToEye, Vector3(0.0f, -1.0f, 0.0f))};
}

} // namespace Corvane
