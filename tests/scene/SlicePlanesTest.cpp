#include "corvane/scene/SlicePlanes.h"

#include <gtest/gtest.h>

#include <string>

namespace Corvane {
namespace {

// A box of the volume's proportions off the origin, so that model and texture space differ.
const Vector3 VolumeMin(0.1f, 0.0f, 0.25f);
const Vector3 VolumeMax(0.9f, 1.0f, 0.75f);
const Volume::Size Size = {8, 10, 4};
const Crosshair::Voxel Point = {2, 9, 1};
const ClipPlane::KeptSide Everything = {0.0f, 0.0f, 0.0f, 1.0f};

float Along(const Vector3& vector, int axis) {
    return axis == 0 ? vector.x : (axis == 1 ? vector.y : vector.z);
}

TEST(SlicePlanes, PlanesCrossAtTheCrosshairVoxelsCentreAndSpanTheVolume) {
    const SlicePlanes planes(VolumeMin, VolumeMax, Size, Point);
    const Vector3 point = planes.TexturePoint();
    EXPECT_FLOAT_EQ(point.x, 2.5f / 8.0f);
    EXPECT_FLOAT_EQ(point.y, 9.5f / 10.0f);
    EXPECT_FLOAT_EQ(point.z, 1.5f / 4.0f);
    const std::vector<SlicePlanes::Polygon> shown = planes.Shown(VolumeMin, VolumeMax, Everything);
    ASSERT_EQ(shown.size(), 3u);
    for (int normal = 0; normal < 3; ++normal) {
        const SlicePlanes::Polygon& polygon = shown[static_cast<std::size_t>(normal)];
        ASSERT_EQ(polygon.size(), 4u) << normal;
        for (const SlicePlanes::Corner& corner : polygon) {
            EXPECT_FLOAT_EQ(Along(corner.textureCoordinate, normal), Along(point, normal));
            for (int axis = 0; axis < 3; ++axis) {
                const float low = Along(VolumeMin, axis);
                const float high = Along(VolumeMax, axis);
                EXPECT_NEAR(Along(corner.position, axis),
                            low + Along(corner.textureCoordinate, axis) * (high - low), 1e-6f);
                EXPECT_GE(Along(corner.position, axis), low);
                EXPECT_LE(Along(corner.position, axis), high);
            }
        }
    }
}

TEST(SlicePlanes, CropBoxAndClipPlaneCutThePlanes) {
    const SlicePlanes planes(VolumeMin, VolumeMax, Size, Point);
    // The y plane lies at 0.95: a box below 0.9 leaves it out, and the others end at the box.
    const Vector3 cropMin(0.0f, 0.2f, 0.0f);
    const Vector3 cropMax(0.5f, 0.9f, 1.0f);
    const std::vector<SlicePlanes::Polygon> cropped = planes.Shown(cropMin, cropMax, Everything);
    ASSERT_EQ(cropped.size(), 2u);
    for (const SlicePlanes::Polygon& polygon : cropped) {
        for (const SlicePlanes::Corner& corner : polygon) {
            EXPECT_LE(corner.position.x, 0.5f);
            EXPECT_GE(corner.position.y, 0.2f);
            EXPECT_LE(corner.position.y, 0.9f);
        }
    }
    // Keeps x + y >= 0.5: the z plane loses a corner and gains two, the x plane (x = 0.35) keeps
    // the part above y = 0.15, and the y plane stays whole.
    const ClipPlane::KeptSide diagonal = {1.0f, 1.0f, 0.0f, -0.5f};
    const std::vector<SlicePlanes::Polygon> clipped = planes.Shown(VolumeMin, VolumeMax, diagonal);
    ASSERT_EQ(clipped.size(), 3u);
    EXPECT_EQ(clipped[0].size(), 4u);
    EXPECT_EQ(clipped[1].size(), 4u);
    EXPECT_EQ(clipped[2].size(), 5u);
    for (const SlicePlanes::Polygon& polygon : clipped) {
        for (const SlicePlanes::Corner& corner : polygon) {
            EXPECT_GE(corner.position.x + corner.position.y, 0.5f - 1e-6f);
        }
    }
    // Nothing kept: no plane.
    EXPECT_TRUE(planes.Shown(VolumeMin, VolumeMax, {1.0f, 0.0f, 0.0f, -2.0f}).empty());
}

} // namespace
} // namespace Corvane
