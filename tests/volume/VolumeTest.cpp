#include "corvane/volume/Volume.h"

#include <gtest/gtest.h>

namespace Corvane {
namespace {

Volume Empty(const Volume::Size& size, const Volume::Spacing& spacing) {
    return Volume(size, spacing, boost::shared_array<unsigned char>(new unsigned char[1]()));
}

void ExpectBox(const Volume& volume, const Vector3& boxMin, const Vector3& boxMax) {
    EXPECT_NEAR(volume.BoxMin().x, boxMin.x, 1e-6f);
    EXPECT_NEAR(volume.BoxMin().y, boxMin.y, 1e-6f);
    EXPECT_NEAR(volume.BoxMin().z, boxMin.z, 1e-6f);
    EXPECT_NEAR(volume.BoxMax().x, boxMax.x, 1e-6f);
    EXPECT_NEAR(volume.BoxMax().y, boxMax.y, 1e-6f);
    EXPECT_NEAR(volume.BoxMax().z, boxMax.z, 1e-6f);
}

// The renderer's picture of the default volume depends on these being exactly 0 and 1.
TEST(VolumeTest, DefaultVolumeFillsTheUnitCubeExactly) {
    const Volume volume(boost::shared_array<unsigned char>(new unsigned char[1]()));
    EXPECT_EQ(volume.VoxelCount(), 128u * 256u * 256u);
    EXPECT_EQ(volume.BoxMin().x, 0.0f);
    EXPECT_EQ(volume.BoxMin().y, 0.0f);
    EXPECT_EQ(volume.BoxMin().z, 0.0f);
    EXPECT_EQ(volume.BoxMax().x, 1.0f);
    EXPECT_EQ(volume.BoxMax().y, 1.0f);
    EXPECT_EQ(volume.BoxMax().z, 1.0f);
}

// The box follows millimetres, not voxel counts: longest side 1, the others in proportion, centred.
TEST(VolumeTest, BoxTakesThePhysicalExtentCentredInTheCube) {
    // 80 x 60 x 60 mm.
    ExpectBox(Empty({80, 60, 20}, {1.0f, 1.0f, 3.0f}), Vector3(0.0f, 0.125f, 0.125f),
              Vector3(1.0f, 0.875f, 0.875f));
    // 230.4 x 230.4 x 240 mm: the slices' axis is the longest.
    ExpectBox(Empty({512, 512, 400}, {0.45f, 0.45f, 0.6f}), Vector3(0.02f, 0.02f, 0.0f),
              Vector3(0.98f, 0.98f, 1.0f));
    // Equal voxels: the counts alone.
    ExpectBox(Empty({7, 14, 28}, {1.0f, 1.0f, 1.0f}), Vector3(0.375f, 0.25f, 0.0f),
              Vector3(0.625f, 0.75f, 1.0f));
}

} // namespace
} // namespace Corvane
