#include "corvane/scene/ViewFraming.h"
#include "corvane/scene/Camera.h"
#include "corvane/scene/PickingRay.h"
#include "corvane/scene/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Corvane {
namespace {

constexpr int PaneWidth = 800;
constexpr int PaneHeight = 600;

// A perspective as the renderer's: the framing's logic holds for any symmetric one.
Matrix4 Perspective() {
    Matrix4 projection;
    projection.SetPerspective(45.0f, 4.0f / 3.0f, 0.1f, 1000.0f);
    return projection;
}

// Where the scene draws a model point, in the pane's device coordinates.
Vector3 Drawn(const Scene& scene, const Vector3& point) {
    return (scene.GetFraming().Matrix() * Perspective() * scene.GetViewMatrix() *
            scene.GetModelMatrix())
        .ProjectPoint(point);
}

// The wheel moves the eye as it always did, then magnifies up to 20 times the start's picture;
// zooming out undoes the magnification before the eye moves back. Each row is one wheel event
// after the rows before it.
TEST(ViewFraming, TheWheelMovesTheEyeThenMagnifiesToTwentyTimesAndBack) {
    Scene scene;
    Camera reference;
    for (int notch = 0; notch < 5; ++notch) {
        scene.HandleWheel(1);
        reference.Zoom(1);
        ASSERT_EQ(scene.GetCamera().Distance(), reference.Distance()) << "notch " << notch;
        ASSERT_EQ(scene.GetFraming().Magnification(), 1.0f);
    }
    const struct {
        int notches;
        float distance;
        float magnification;
    } rows[] = {
        {5, 1.0f, 1.0f},   {1, 1.0f, 1.1f},  {40, 1.0f, 10.0f}, {-1, 1.0f, 10.0f / 1.1f},
        {-40, 1.0f, 1.0f}, {-1, 1.1f, 1.0f}, {-40, 6.0f, 1.0f}, {2, 6.0f / 1.21f, 1.0f},
    };
    for (const auto& row : rows) {
        scene.HandleWheel(row.notches);
        EXPECT_NEAR(scene.GetCamera().Distance(), row.distance, 1e-5f) << row.notches;
        EXPECT_NEAR(scene.GetFraming().Magnification(), row.magnification, 1e-5f) << row.notches;
    }
    scene.SetZoom(ViewFraming::LargestZoom);
    EXPECT_EQ(scene.GetCamera().Distance(), Camera::NearestDistance);
    EXPECT_EQ(scene.GetFraming().Magnification(), ViewFraming::LargestMagnification);
    scene.Reset();
    EXPECT_EQ(scene.GetCamera().Distance(), Camera::DefaultDistance);
    EXPECT_EQ(scene.GetFraming().Magnification(), 1.0f);
}

// The picture follows the pointer pixel for pixel, and a zoom keeps the pane's centre where it
// is: every point moves away from the centre by the zoom's factor.
TEST(ViewFraming, APanFollowsThePointerAndAZoomKeepsTheCentre) {
    Scene scene;
    scene.SetZoom(4.0f);
    const Vector3 corner(0.0f, 0.0f, 0.0f);
    const Vector3 before = Drawn(scene, corner);
    scene.Pan(80, -30, PaneWidth, PaneHeight);
    const Vector3 panned = Drawn(scene, corner);
    EXPECT_NEAR(panned.x - before.x, 2.0f * 80 / PaneWidth, 1e-5f);
    EXPECT_NEAR(panned.y - before.y, 2.0f * 30 / PaneHeight, 1e-5f);

    scene.HandleWheel(2);
    const Vector3 zoomed = Drawn(scene, corner);
    EXPECT_NEAR(zoomed.x, panned.x * 1.21f, 1e-4f);
    EXPECT_NEAR(zoomed.y, panned.y * 1.21f, 1e-4f);

    scene.Pan(1000000, 0, PaneWidth, PaneHeight);
    EXPECT_EQ(scene.GetFraming().Pan()[0], ViewFraming::LargestPan);
}

// z: the box fills the pane along its longer side, in the middle, from any zoom; a box too large
// for the pane at the eye's distance sends the eye back, one too small is magnified as far as the
// zoom goes.
TEST(ViewFraming, FramingABoxFillsThePaneAlongItsLongerSide) {
    const struct {
        const char* what;
        float zoom;
        Vector3 boxMin;
        Vector3 boxMax;
        bool fills;
    } cases[] = {
        {"the volume at the start", 1.0f, Vector3(0, 0, 0), Vector3(1, 1, 1), true},
        {"an off-centre box", 1.0f, Vector3(0.1f, 0.6f, 0.2f), Vector3(0.3f, 0.9f, 0.5f), true},
        {"the volume from 20x", 20.0f, Vector3(0, 0, 0), Vector3(1, 1, 1), true},
        {"the volume from afar", 1.0f / 3.0f, Vector3(0, 0, 0), Vector3(1, 1, 1), true},
        {"a voxel", 1.0f, Vector3(0.5f, 0.5f, 0.5f), Vector3(0.502f, 0.502f, 0.502f), false},
    };
    for (const auto& framed : cases) {
        Scene scene;
        scene.TurnHorizontally(30.0f);
        scene.SetZoom(framed.zoom);
        scene.Pan(-100, 70, PaneWidth, PaneHeight);
        scene.FrameBox(Perspective(), framed.boxMin, framed.boxMax);
        float left = 1e30f, right = -1e30f, bottom = 1e30f, top = -1e30f;
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3 drawn =
                Drawn(scene, Vector3((corner & 1) != 0 ? framed.boxMax.x : framed.boxMin.x,
                                     (corner & 2) != 0 ? framed.boxMax.y : framed.boxMin.y,
                                     (corner & 4) != 0 ? framed.boxMax.z : framed.boxMin.z));
            left = std::min(left, drawn.x);
            right = std::max(right, drawn.x);
            bottom = std::min(bottom, drawn.y);
            top = std::max(top, drawn.y);
        }
        EXPECT_NEAR(left + right, 0.0f, 1e-4f) << framed.what;
        EXPECT_NEAR(bottom + top, 0.0f, 1e-4f) << framed.what;
        const float longer = std::max(right - left, top - bottom);
        if (framed.fills) {
            EXPECT_NEAR(longer, 2.0f * ViewFraming::FramedShare, 1e-3f) << framed.what;
        } else {
            EXPECT_LT(longer, 2.0f * ViewFraming::FramedShare) << framed.what;
            EXPECT_EQ(scene.GetFraming().Magnification(), ViewFraming::LargestMagnification);
        }
    }
}

// Picking follows the framing: the ray of the pixel a point is drawn at passes through the point.
TEST(ViewFraming, ThePickingRayOfAPixelPassesThroughThePointDrawnThere) {
    Scene scene;
    scene.TurnVertically(20.0f);
    scene.SetZoom(7.0f);
    scene.Pan(-150, 90, PaneWidth, PaneHeight);
    for (const Vector3& point : {Vector3(0.5f, 0.5f, 0.5f), Vector3(0.45f, 0.52f, 0.3f)}) {
        const Vector3 drawn = Drawn(scene, point);
        const PickingRay ray = PickingRay::Through(
            scene.GetFraming().Matrix() * Perspective(), scene.GetViewMatrix(),
            scene.GetModelMatrix(), PaneWidth, PaneHeight, (drawn.x + 1.0) / 2.0 * PaneWidth,
            (drawn.y + 1.0) / 2.0 * PaneHeight);
        const Vector3 offset = point - ray.origin;
        const Vector3 across = offset - ray.direction * offset.Dot(ray.direction);
        EXPECT_LT(across.Length(), 1e-4f);
    }
}

} // namespace
} // namespace Corvane
