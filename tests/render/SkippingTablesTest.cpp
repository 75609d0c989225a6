#include "corvane/render/BlockDensityRanges.h"
#include "corvane/render/TwoLevelBlockRanges.h"
#include "corvane/render/VisibleRangeTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace Corvane {
namespace {

// A volume of zeros with a few voxels set.
struct Voxels {
    int width;
    int height;
    int depth;
    std::vector<unsigned char> bytes;

    Voxels(int w, int h, int d, unsigned char fill = 0)
        : width(w), height(h), depth(d),
          bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) *
                    static_cast<std::size_t>(d),
                fill) {}
    void Set(int x, int y, int z, unsigned char value) {
        bytes[(static_cast<std::size_t>(z) * height + y) * width + x] = value;
    }
};

std::array<int, 2> RangeOf(const BlockDensityRanges& ranges, int bx, int by, int bz) {
    const std::size_t index =
        2 * ((static_cast<std::size_t>(bz) * ranges.BlocksY() + by) * ranges.BlocksX() + bx);
    return {ranges.Ranges()[index], ranges.Ranges()[index + 1]};
}

TEST(BlockDensityRangesTest, GridCoversEveryVoxelWithPartialBlocksAtTheFarEdges) {
    const Voxels voxels(9, 8, 5);
    const BlockDensityRanges ranges(voxels.bytes.data(), 9, 8, 5, 4);
    EXPECT_EQ(ranges.BlocksX(), 3);
    EXPECT_EQ(ranges.BlocksY(), 2);
    EXPECT_EQ(ranges.BlocksZ(), 2);
    EXPECT_EQ(ranges.Ranges().size(), 2u * 3 * 2 * 2);
}

// Trilinear sampling inside a block reads up to one voxel beyond it on each side, so a voxel
// reaches the blocks whose widened span holds it and no others.
TEST(BlockDensityRangesTest, AVoxelReachesTheBlocksWithinOneVoxelOfIt) {
    const struct {
        int x;
        std::array<bool, 4> reachedBlocks;
    } cases[] = {
        {0, {true, false, false, false}},  {3, {true, true, false, false}},
        {4, {true, true, false, false}},   {7, {false, true, true, false}},
        {8, {false, true, true, false}},   {12, {false, false, true, true}},
        {15, {false, false, false, true}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.x);
        Voxels voxels(16, 12, 12, 100);
        voxels.Set(testCase.x, 6, 6, 200);
        const BlockDensityRanges ranges(voxels.bytes.data(), 16, 12, 12, 4);
        for (int bx = 0; bx < 4; ++bx) {
            EXPECT_EQ(RangeOf(ranges, bx, 1, 1)[1], testCase.reachedBlocks[bx] ? 200 : 100)
                << "block " << bx;
        }
    }
}

TEST(BlockDensityRangesTest, BlocksAtTheVolumeEdgeIncludeTheZeroBorder) {
    const Voxels voxels(12, 12, 12, 100);
    const BlockDensityRanges ranges(voxels.bytes.data(), 12, 12, 12, 4);
    EXPECT_EQ(RangeOf(ranges, 1, 1, 1), (std::array<int, 2>{100, 100}));
    EXPECT_EQ(RangeOf(ranges, 0, 1, 1), (std::array<int, 2>{0, 100}));
    EXPECT_EQ(RangeOf(ranges, 1, 2, 1), (std::array<int, 2>{0, 100}));
    EXPECT_EQ(RangeOf(ranges, 1, 1, 0), (std::array<int, 2>{0, 100}));
}

TEST(TwoLevelBlockRangesTest, EachSmallBlockCarriesItsOwnRangeAndTheLargeBlockAroundIt) {
    Voxels voxels(40, 36, 36, 100);
    voxels.Set(20, 18, 18, 7);   // inside small block (5, 4, 4) of large block (1, 1, 1)
    voxels.Set(33, 18, 18, 250); // inside large block (2, 1, 1)
    const TwoLevelBlockRanges blocks(voxels.bytes.data(), 40, 36, 36);
    ASSERT_EQ(blocks.BlocksX(), 10);
    ASSERT_EQ(blocks.BlocksY(), 9);
    ASSERT_EQ(blocks.BlocksZ(), 9);
    const auto texel = [&blocks](int x, int y, int z) {
        const std::size_t index =
            4 * ((static_cast<std::size_t>(z) * blocks.BlocksY() + y) * blocks.BlocksX() + x);
        return std::array<int, 4>{blocks.Texels()[index], blocks.Texels()[index + 1],
                                  blocks.Texels()[index + 2], blocks.Texels()[index + 3]};
    };
    EXPECT_EQ(texel(5, 4, 4), (std::array<int, 4>{7, 100, 7, 100}));
    EXPECT_EQ(texel(6, 5, 5), (std::array<int, 4>{100, 100, 7, 100}));
    // Large block 2 reaches past the volume's 40 voxels, small block 8 does not.
    EXPECT_EQ(texel(8, 4, 4), (std::array<int, 4>{100, 250, 0, 250}));
    EXPECT_EQ(texel(9, 4, 4), (std::array<int, 4>{0, 100, 0, 250}));
}

std::vector<float> TableWithAlpha(const std::vector<std::pair<int, float>>& alphas) {
    std::vector<float> table(4 * VisibleRangeTable::Densities, 0.5f);
    for (int entry = 0; entry < VisibleRangeTable::Densities; ++entry) {
        table[static_cast<std::size_t>(4 * entry + 3)] = 0.0f;
    }
    for (const auto& [entry, alpha] : alphas) {
        table[static_cast<std::size_t>(4 * entry + 3)] = alpha;
    }
    return table;
}

// Linear filtering of the table blends each density with its neighbours' entries, so a range
// can show when it reaches within one entry of an entry with alpha.
TEST(VisibleRangeTableTest, ARangeShowsWhenItReachesWithinOneEntryOfAlpha) {
    const std::vector<float> table = TableWithAlpha({{120, 0.3f}});
    VisibleRangeTable visible;
    visible.Update(table.data());
    const struct {
        int low;
        int high;
        bool shows;
    } cases[] = {
        {0, 118, false},  {0, 119, true},   {119, 119, true},  {121, 121, true}, {122, 255, false},
        {121, 255, true}, {100, 140, true}, {122, 122, false}, {0, 0, false},    {255, 255, false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(visible.Visible(testCase.low, testCase.high), testCase.shows)
            << testCase.low << ".." << testCase.high;
    }
}

TEST(VisibleRangeTableTest, EdgeEntriesAndOddAlphasCount) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<std::pair<int, float>> alphas;
        int low;
        int high;
        bool shows;
    } cases[] = {
        {"nothing has alpha", {}, 0, 255, false},
        {"entry 0", {{0, 0.1f}}, 1, 1, true},
        {"entry 255", {{255, 0.1f}}, 254, 254, true},
        {"negative alpha", {{60, -0.5f}}, 60, 60, true},
        {"NaN alpha", {{60, nan}}, 59, 61, true},
        {"tiny alpha", {{60, 1.0e-30f}}, 61, 61, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::vector<float> table = TableWithAlpha(testCase.alphas);
        VisibleRangeTable visible;
        visible.Update(table.data());
        EXPECT_EQ(visible.Visible(testCase.low, testCase.high), testCase.shows);
    }
}

TEST(VisibleRangeTableTest, UpdateReplacesTheWholePreviousTable) {
    VisibleRangeTable visible;
    const std::vector<float> first = TableWithAlpha({{10, 1.0f}});
    visible.Update(first.data());
    ASSERT_TRUE(visible.Visible(0, 20));
    const std::vector<float> second = TableWithAlpha({{200, 1.0f}});
    visible.Update(second.data());
    EXPECT_FALSE(visible.Visible(0, 20));
    EXPECT_TRUE(visible.Visible(190, 210));
}

} // namespace
} // namespace Corvane
