/*
 * Checks the text that describes a voxel's value and the interpolation behind it, with a computed
 * volume in place of a GL texture. Each update gets the linked views and a read callback; the
 * callback receives a block of voxels and returns their codes, while a counter records how often
 * it ran. The first test moves one readout through a sequence of views and pointer positions, so
 * its steps depend on their order. The second calls the block and interpolation functions
 * directly.
 */
#include "corvane/runner/PointReadout.h"

#include "corvane/scene/LinkedViews.h"
#include "corvane/window/MouseState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Corvane {
namespace {

constexpr int ButtonUp = 1;
const Volume::Size Size = {20, 30, 40};

// Codes that say where they are: x + 2y + 3z.
unsigned CodeAt(std::size_t x, std::size_t y, std::size_t z) {
    // The weights differ, so swapped axes change the code: one step along x, y or z adds 1, 2 or
    // 3. The sum is also linear, so interpolating between voxels must give the same formula at
    // fractional positions.
    return static_cast<unsigned>(x + 2 * y + 3 * z);
}

// The volume's codes, counting the reads.
struct FakeTexture {
    int reads = 0;
    std::vector<unsigned> operator()(const PointReadout::Block& block) {
        ++reads;
        std::vector<unsigned> codes;
        // x runs fastest, then y, then z. PointReadout::CodeAt takes the codes as a flat list, so
        // another nesting would pair them with the wrong voxels.
        for (std::size_t z = block.first[2]; z < block.first[2] + block.count[2]; ++z) {
            for (std::size_t y = block.first[1]; y < block.first[1] + block.count[1]; ++y) {
                for (std::size_t x = block.first[0]; x < block.first[0] + block.count[0]; ++x) {
                    codes.push_back(CodeAt(x, y, z));
                }
            }
        }
        return codes;
    }
};

void PointAt(LinkedViews& views, int x, int y) {
    // The button is up and the previous position equals the current one, so this is a plain hover
    // with no drag.
    views.HandleMouse(GlutWrapper::MouseState(0, ButtonUp, x, y, x, y));
}

// The lines follow the pointer over a slice view and the crosshair elsewhere, and the texture is
// read only when the voxel described changes, never for a frame alone.
TEST(PointReadout, FollowsThePointerOrTheCrosshairAndReadsOnlyWhenTheVoxelChanges) {
    LinkedViews views;
    views.SetVolume(Size, {1.0f, 1.0f, 1.0f});
    views.Resize(800, 600);
    FakeTexture texture;
    // Captured by reference so that every read raises the one counter checked below; a copy would
    // keep its own count.
    const auto read = [&texture](const PointReadout::Block& block) { return texture(block); };
    PointReadout readout;
    const ValueMapping mapping;

    readout.Update(views, nullptr, mapping, read);
    EXPECT_TRUE(readout.Lines().empty()) << "no slice view";
    EXPECT_FALSE(readout.Stale(views));

    views.SetLayout(ViewLayout::Axial);
    EXPECT_TRUE(readout.Stale(views));
    PointAt(views, 400, 300);
    ASSERT_TRUE(views.PointAtPointer());
    const ScanPoint pointed = *views.PointAtPointer();
    readout.Update(views, nullptr, mapping, read);
    const std::size_t x = static_cast<std::size_t>(std::lround(pointed[0]));
    const std::size_t y = static_cast<std::size_t>(std::lround(pointed[1]));
    const std::size_t z = static_cast<std::size_t>(std::lround(pointed[2]));
    EXPECT_EQ(readout.Lines(),
              (std::vector<std::string>{"Pointer: " + std::to_string(CodeAt(x, y, z)) +
                                        " at voxel (" + std::to_string(x) + ", " +
                                        std::to_string(y) + ", " + std::to_string(z) + ")"}));
    // The count includes the earlier update without a slice view, so that one read nothing.
    EXPECT_EQ(texture.reads, 1);

    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(readout.Stale(views));
        readout.Update(views, nullptr, mapping, read);
    }
    EXPECT_EQ(texture.reads, 1) << "frames alone read nothing";

    // Far enough to reach another voxel at any zoom of the slice.
    PointAt(views, 300, 200);
    EXPECT_TRUE(readout.Stale(views));
    readout.Update(views, nullptr, mapping, read);
    EXPECT_EQ(texture.reads, 2);

    PointAt(views, 2, 2);
    ASSERT_FALSE(views.PointAtPointer()) << "beyond the volume's picture";
    readout.Update(views, nullptr, mapping, read);
    const Crosshair::Voxel& crosshair = views.GetCrosshair().Point();
    ASSERT_EQ(readout.Lines().size(), 1u);
    EXPECT_EQ(readout.Lines()[0],
              "Crosshair: " +
                  std::to_string(CodeAt(static_cast<std::size_t>(crosshair[0]),
                                        static_cast<std::size_t>(crosshair[1]),
                                        static_cast<std::size_t>(crosshair[2]))) +
                  " at voxel (" + std::to_string(crosshair[0]) + ", " +
                  std::to_string(crosshair[1]) + ", " + std::to_string(crosshair[2]) + ")");
    EXPECT_EQ(readout.Line(), readout.Lines()[0]);
}

// Between voxels the codes are interpolated along each axis; at the volume's last voxel the block
// shrinks to what there is.
TEST(PointReadout, InterpolatesBetweenVoxelsWithinTheVolume) {
    FakeTexture texture;
    // The third row gives 3.25 + 9 + 17.25 = 29.5. In the last row x = 19.4 and y = -0.3 lie
    // outside the voxel centres and are held to 19 and 0, giving 136; extrapolating would give
    // 135.8.
    const struct {
        std::array<double, 3> point;
        double code;
    } rows[] = {
        {{3.0, 4.0, 5.0}, 3 + 8 + 15},         {{3.5, 4.0, 5.0}, 3.5 + 8 + 15},
        {{3.25, 4.5, 5.75}, 3.25 + 9 + 17.25}, {{19.0, 29.0, 39.0}, 19 + 58 + 117},
        {{19.4, -0.3, 39.0}, 19 + 0 + 117},
    };
    for (const auto& row : rows) {
        // The same block goes to the read and to the interpolation, since the codes only have
        // meaning relative to its first voxel and counts.
        const PointReadout::Block block = PointReadout::Around(row.point, Size);
        EXPECT_NEAR(PointReadout::CodeAt(row.point, block, texture(block)), row.code, 1e-9)
            << row.point[0] << ", " << row.point[1] << ", " << row.point[2];
    }
}

} // namespace
} // namespace Corvane
