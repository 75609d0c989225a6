#include "corvane/render/DensityGradients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace Corvane {
namespace {

struct Texel {
    int x;
    int y;
    int z;
    int density;
};

// The texels of the texture's slices firstY .. firstY + count - 1.
std::vector<unsigned char> SliceTexels(const DensityGradients& gradients, int firstY,
                                       int count = 1) {
    std::vector<unsigned char> texels(gradients.SliceBytes() * static_cast<std::size_t>(count));
    gradients.Slices(firstY, count, texels.data());
    return texels;
}

// The differences voxel (x, y, z)'s texel stands for, decoded as the shader does (2b - 256), and
// its density: the texel at (z, x) of the texture's slice y.
Texel Decoded(const DensityGradients& gradients, int x, int y, int z) {
    const std::size_t depth = static_cast<std::size_t>(gradients.TextureSize()[0]);
    const std::size_t index =
        4 * (static_cast<std::size_t>(x) * depth + static_cast<std::size_t>(z));
    const std::vector<unsigned char> texels = SliceTexels(gradients, y);
    return {2 * texels[index] - 256, 2 * texels[index + 1] - 256, 2 * texels[index + 2] - 256,
            texels[index + 3]};
}

std::vector<unsigned char> Volume(int width, int height, int depth, unsigned char fill = 0) {
    return std::vector<unsigned char>(static_cast<std::size_t>(width) * height * depth, fill);
}

// One bright voxel in the middle of a 3 x 3 x 3 volume: each neighbour along an axis sees it as a
// rise or fall along that axis only, the voxel itself has no difference (its neighbours are
// equal), and every texel carries its own density.
TEST(DensityGradientsTest, EachAxisDifferencesItsOwnNeighbours) {
    std::vector<unsigned char> voxels = Volume(3, 3, 3);
    voxels[13] = 200;
    const DensityGradients gradients(voxels.data(), 3, 3, 3);
    const struct {
        int x, y, z;
        Texel expected;
    } cases[] = {
        {1, 1, 1, {0, 0, 0, 200}},  {0, 1, 1, {200, 0, 0, 0}},  {2, 1, 1, {-200, 0, 0, 0}},
        {1, 0, 1, {0, 200, 0, 0}},  {1, 2, 1, {0, -200, 0, 0}}, {1, 1, 0, {0, 0, 200, 0}},
        {1, 1, 2, {0, 0, -200, 0}}, {0, 0, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Texel texel = Decoded(gradients, c.x, c.y, c.z);
        SCOPED_TRACE(testing::Message() << "voxel " << c.x << "," << c.y << "," << c.z);
        EXPECT_EQ(texel.x, c.expected.x);
        EXPECT_EQ(texel.y, c.expected.y);
        EXPECT_EQ(texel.z, c.expected.z);
        EXPECT_EQ(texel.density, c.expected.density);
    }
}

// Voxels outside the volume count as 0, like the volume texture's border: a uniform volume has no
// difference inside and falls off at every face.
TEST(DensityGradientsTest, FacesDifferAgainstAZeroBorder) {
    const std::vector<unsigned char> voxels = Volume(4, 3, 2, 90);
    const DensityGradients gradients(voxels.data(), 4, 3, 2);
    EXPECT_EQ(Decoded(gradients, 1, 1, 0).x, 0);
    EXPECT_EQ(Decoded(gradients, 0, 1, 0).x, 90);
    EXPECT_EQ(Decoded(gradients, 3, 1, 0).x, -90);
    EXPECT_EQ(Decoded(gradients, 2, 0, 1).y, 90);
    EXPECT_EQ(Decoded(gradients, 2, 2, 1).y, -90);
    EXPECT_EQ(Decoded(gradients, 2, 1, 0).z, 90);
    EXPECT_EQ(Decoded(gradients, 2, 1, 1).z, -90);
}

// A byte holds half the range: even differences come back exactly, odd ones one lower, and 0 stays
// 0 so that homogeneous material is never shaded.
TEST(DensityGradientsTest, StoredDifferencesComeBackWithinOne) {
    const struct {
        int left, right, decoded, byte;
    } cases[] = {
        {0, 0, 0, 128},     {0, 1, 0, 128},    {1, 0, -2, 127},    {0, 2, 2, 129},
        {0, 255, 254, 255}, {255, 0, -256, 0}, {100, 37, -64, 96}, {37, 100, 62, 159},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> voxels = {static_cast<unsigned char>(c.left), 0,
                                             static_cast<unsigned char>(c.right)};
        const DensityGradients gradients(voxels.data(), 3, 1, 1);
        SCOPED_TRACE(testing::Message() << c.left << " .. " << c.right);
        EXPECT_EQ(SliceTexels(gradients, 0)[4], c.byte);
        EXPECT_EQ(Decoded(gradients, 1, 0, 0).x, c.decoded);
    }
}

// A difference spans two voxels, 2 / voxels of the cube; the shading wants the change over 1/64.
TEST(DensityGradientsTest, ScaleTurnsTwoVoxelsIntoASixtyFourthOfTheCube) {
    const struct {
        int voxels;
        float scale;
    } cases[] = {{1, 1.0f / 128.0f}, {128, 1.0f}, {256, 2.0f}, {512, 4.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.voxels);
        EXPECT_FLOAT_EQ(DensityGradients::Scale(c.voxels), c.scale);
    }
}

// Long axes difference their neighbours too: a wider stencil blurs fine relief.
TEST(DensityGradientsTest, LongAxesDifferTheirNeighbours) {
    std::vector<unsigned char> voxels = Volume(2, 256, 1);
    voxels[2 * 100] = 200;
    const DensityGradients gradients(voxels.data(), 2, 256, 1);
    const struct {
        int y, difference;
    } cases[] = {{98, 0}, {99, 200}, {100, 0}, {101, -200}, {102, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(Decoded(gradients, 0, c.y, 0).y, c.difference);
    }
}

// A scan's gradients go to the texture a slab at a time; slabs of any thickness, the last one
// short, give what one pass over the whole volume gives, across the slices each difference spans.
TEST(DensityGradientsTest, SlabsOfAnyThicknessMatchTheWholeVolume) {
    const int width = 5;
    const int height = 200;
    const int depth = 3;
    std::vector<unsigned char> voxels = Volume(width, height, depth);
    for (std::size_t index = 0; index < voxels.size(); ++index) {
        voxels[index] = static_cast<unsigned char>(index * 37 % 251);
    }
    const DensityGradients gradients(voxels.data(), width, height, depth);
    const std::vector<unsigned char> whole = SliceTexels(gradients, 0, height);
    for (const int thickness : {1, 2, 7, 64}) {
        std::vector<unsigned char> slabs;
        for (int firstY = 0; firstY < height; firstY += thickness) {
            const std::vector<unsigned char> slab =
                SliceTexels(gradients, firstY, std::min(thickness, height - firstY));
            slabs.insert(slabs.end(), slab.begin(), slab.end());
        }
        EXPECT_EQ(slabs, whole) << "slabs of " << thickness;
    }
}

// The texture's axes are the volume's z, x and y, z fastest: every voxel's own density lands at
// (z, x, y), in a volume whose sides all differ.
TEST(DensityGradientsTest, TheTextureLiesWithZFastestThenXThenY) {
    const int width = 4;
    const int height = 3;
    const int depth = 5;
    std::vector<unsigned char> voxels = Volume(width, height, depth);
    for (std::size_t index = 0; index < voxels.size(); ++index) {
        voxels[index] = static_cast<unsigned char>(index);
    }
    const DensityGradients gradients(voxels.data(), width, height, depth);
    EXPECT_EQ(gradients.TextureSize(), (std::array<int, 3>{depth, width, height}));
    const std::vector<unsigned char> texels = SliceTexels(gradients, 0, height);
    for (int z = 0; z < depth; ++z) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t texel = static_cast<std::size_t>((y * width + x) * depth + z);
                EXPECT_EQ(texels[4 * texel + 3], (z * height + y) * width + x)
                    << "voxel " << x << "," << y << "," << z;
            }
        }
    }
}

} // namespace
} // namespace Corvane
