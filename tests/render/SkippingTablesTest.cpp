#include "RangeLayouts.h"
#include "corvane/render/DensityRangeLevels.h"
#include "corvane/render/VisibleDensityRuns.h"
#include "corvane/scene/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using Testing::NamedRangeLayout;
using Testing::RangeLayouts;

// A volume of bytes, x fastest, whose voxels outside it read 0 like the texture's zero border.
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
    int At(int x, int y, int z) const {
        if (x < 0 || y < 0 || z < 0 || x >= width || y >= height || z >= depth) {
            return 0;
        }
        return bytes[(static_cast<std::size_t>(z) * height + y) * width + x];
    }
    // Trilinear sampling at voxel-space coordinates (voxel i's centre at i).
    double Sample(double x, double y, double z) const {
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        const int z0 = static_cast<int>(std::floor(z));
        const double fx = x - x0;
        const double fy = y - y0;
        const double fz = z - z0;
        double sum = 0.0;
        for (int corner = 0; corner < 8; ++corner) {
            const int dx = corner & 1;
            const int dy = (corner >> 1) & 1;
            const int dz = (corner >> 2) & 1;
            const double weight =
                (dx ? fx : 1.0 - fx) * (dy ? fy : 1.0 - fy) * (dz ? fz : 1.0 - fz);
            sum += weight * At(x0 + dx, y0 + dy, z0 + dz);
        }
        return sum;
    }
};

// Bytes from a fixed xorshift sequence, with runs of air so that ranges differ from cell to cell.
Voxels Speckled(int width, int height, int depth) {
    Voxels voxels(width, height, depth);
    std::uint32_t state = 2463534242u;
    for (unsigned char& byte : voxels.bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = (state % 3 == 0) ? 0 : static_cast<unsigned char>(40 + state % 200);
    }
    return voxels;
}

TEST(DensityRangeLevelsTest, CellsCoverEverySampleOfTheVolume) {
    // Samples reach voxel-space -0.5 to size - 0.5, and with k voxels per cell cell c spans
    // [kc - 1, kc + k - 1).
    const Voxels voxels(9, 8, 5);
    const struct {
        int cellVoxels;
        std::array<int, 3> cells;
    } cases[] = {{2, {5, 5, 3}}, {3, {4, 3, 2}}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.cellVoxels);
        DensityRangeLevels::Layout layout;
        layout.cellVoxels = testCase.cellVoxels;
        const DensityRangeLevels levels(voxels.bytes.data(), 9, 8, 5, layout);
        EXPECT_EQ(levels.CellsX(), testCase.cells[0]);
        EXPECT_EQ(levels.CellsY(), testCase.cells[1]);
        EXPECT_EQ(levels.CellsZ(), testCase.cells[2]);
        EXPECT_EQ(levels.Texels().size(),
                  4u * testCase.cells[0] * testCase.cells[1] * testCase.cells[2]);
    }
}

class DensityRangeLayoutTest : public ::testing::TestWithParam<NamedRangeLayout> {};

// Every level against a plain count over its voxels: the cells within the level's radius, clipped
// to the grid, each covering voxels kc - 1 to kc + k - 1, with the zero border outside the volume.
TEST_P(DensityRangeLayoutTest, EachLevelHoldsTheRangeOfTheVoxelsItsCellsCover) {
    const DensityRangeLevels::Layout& layout = GetParam().layout;
    const int k = layout.cellVoxels;
    const Voxels voxels = Speckled(13, 10, 9);
    const DensityRangeLevels levels(voxels.bytes.data(), 13, 10, 9, layout);
    const std::array<int, 3> cells = {levels.CellsX(), levels.CellsY(), levels.CellsZ()};
    for (int level = 0; level < DensityRangeLevels::Levels; ++level) {
        const int radius = layout.radii[static_cast<std::size_t>(level)];
        for (int cz = 0; cz < cells[2]; ++cz) {
            for (int cy = 0; cy < cells[1]; ++cy) {
                for (int cx = 0; cx < cells[0]; ++cx) {
                    const std::array<int, 3> cell = {cx, cy, cz};
                    std::array<int, 3> first{};
                    std::array<int, 3> last{};
                    for (std::size_t axis = 0; axis < 3; ++axis) {
                        first[axis] = k * std::max(cell[axis] - radius, 0) - 1;
                        last[axis] = k * std::min(cell[axis] + radius, cells[axis] - 1) + k - 1;
                    }
                    int lowest = 255;
                    int highest = 0;
                    for (int z = first[2]; z <= last[2]; ++z) {
                        for (int y = first[1]; y <= last[1]; ++y) {
                            for (int x = first[0]; x <= last[0]; ++x) {
                                lowest = std::min(lowest, voxels.At(x, y, z));
                                highest = std::max(highest, voxels.At(x, y, z));
                            }
                        }
                    }
                    ASSERT_EQ(levels.Range(level, cx, cy, cz),
                              (std::array<int, 2>{lowest, highest}))
                        << "level " << level << " cell " << cx << ", " << cy << ", " << cz;
                }
            }
        }
    }
}

// What the shader relies on: a sample in cell floor((v + 1) / k) lies within the cell's range.
TEST_P(DensityRangeLayoutTest, EverySampleLiesWithinTheRangeOfItsCell) {
    const DensityRangeLevels::Layout& layout = GetParam().layout;
    const double k = layout.cellVoxels;
    const Voxels voxels = Speckled(12, 11, 10);
    const DensityRangeLevels levels(voxels.bytes.data(), 12, 11, 10, layout);
    std::uint32_t state = 88172645u;
    const auto uniform = [&state](double low, double high) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return low + (high - low) * (state % 100000) / 100000.0;
    };
    for (int sample = 0; sample < 20000; ++sample) {
        const double x = uniform(-0.5, 11.5);
        const double y = uniform(-0.5, 10.5);
        const double z = uniform(-0.5, 9.5);
        const double density = voxels.Sample(x, y, z);
        const std::array<int, 2> range =
            levels.Range(0, static_cast<int>(std::floor((x + 1.0) / k)),
                         static_cast<int>(std::floor((y + 1.0) / k)),
                         static_cast<int>(std::floor((z + 1.0) / k)));
        ASSERT_GE(density, range[0] - 1.0e-9) << x << ", " << y << ", " << z;
        ASSERT_LE(density, range[1] + 1.0e-9) << x << ", " << y << ", " << z;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DensityRangeLayoutTest, ::testing::ValuesIn(RangeLayouts),
                         Testing::RangeLayoutName);

// The viewer's own grid and smaller ones keep 2-voxel cells, so their pictures and leaps stay as
// they were; finer grids get cells as wide in the cube, and the radii stay.
TEST(DensityRangeLevelsTest, LayoutForAGridWidensCellsAsTheGridGetsFiner) {
    const struct {
        int width;
        int height;
        int depth;
        int cellVoxels;
    } cases[] = {
        {128, 256, 256, 2}, {38, 42, 30, 2},    {256, 256, 256, 2},
        {512, 512, 400, 4}, {512, 512, 300, 4}, {1024, 1024, 800, 10},
    };
    for (const auto& grid : cases) {
        const DensityRangeLevels::Layout layout =
            DensityRangeLevels::LayoutFor(grid.width, grid.height, grid.depth);
        EXPECT_EQ(layout.cellVoxels, grid.cellVoxels)
            << grid.width << " x " << grid.height << " x " << grid.depth;
        EXPECT_EQ(layout.radii, DensityRangeLevels::Layout().radii);
    }
}

TEST(DensityRangeLevelsTest, TexelsPackHighestAndLowestIntoOneWordPerLevel) {
    Voxels voxels(8, 8, 8, 100);
    voxels.Set(4, 4, 4, 250);
    const DensityRangeLevels levels(voxels.bytes.data(), 8, 8, 8);
    const std::size_t cell = (2u * 5 + 2) * 5 + 2;
    EXPECT_EQ(levels.Texels()[4 * cell], 256 * 250 + 100);
    EXPECT_EQ(levels.Texels()[4 * cell + 3], 256 * 250 + 0) << "radius 12 reaches the border";
}

std::vector<float> TableWithAlpha(const std::vector<std::pair<int, float>>& alphas) {
    std::vector<float> table(4 * VisibleDensityRuns::Densities, 0.5f);
    for (int entry = 0; entry < VisibleDensityRuns::Densities; ++entry) {
        table[static_cast<std::size_t>(4 * entry + 3)] = 0.0f;
    }
    for (const auto& [entry, alpha] : alphas) {
        table[static_cast<std::size_t>(4 * entry + 3)] = alpha;
    }
    return table;
}

// Linear filtering of the table blends each density with its neighbours' entries, so a range
// can show when it reaches within one entry of an entry with alpha.
TEST(VisibleDensityRunsTest, ARangeShowsWhenItReachesWithinOneEntryOfAlpha) {
    const std::vector<float> table = TableWithAlpha({{120, 0.3f}});
    VisibleDensityRuns visible;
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
    EXPECT_EQ(visible.Runs(), (std::array<float, 4>{119.0f, 121.0f, 256.0f, -1.0f}));
}

TEST(VisibleDensityRunsTest, EdgeEntriesAndOddAlphasCount) {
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
        VisibleDensityRuns visible;
        visible.Update(table.data());
        EXPECT_EQ(visible.Visible(testCase.low, testCase.high), testCase.shows);
    }
}

// Half way through the sweep the ramp shows 51..151 and the entries the ramp left above the
// window, 206..254, still have alpha: two runs with the densities between them empty.
TEST(VisibleDensityRunsTest, TheViewersTableHalfWayThroughTheSweepHasTwoRuns) {
    Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    scene.AnimateTransferFunction(7.5f);
    VisibleDensityRuns visible;
    visible.Update(table.get());
    EXPECT_EQ(visible.Runs(), (std::array<float, 4>{50.0f, 152.0f, 205.0f, 255.0f}));
    EXPECT_FALSE(visible.Visible(153, 204));
    EXPECT_TRUE(visible.Visible(153, 205));
}

// A scan's still tables keep their upper end's opacity to the top of the range: the run that shows
// reaches the last density, so leaping never skips bone brighter than the window; soft tissue,
// faded out at the window's upper end, stops there.
TEST(VisibleDensityRunsTest, AScansSolidTablesShowToTheTopOfTheRange) {
    const struct {
        TransferTable table;
        bool reachesTheTop;
    } cases[] = {{TransferTable::Bone, true},
                 {TransferTable::Skin, true},
                 {TransferTable::SkinOverBone, true},
                 {TransferTable::SoftTissue, false}};
    for (const auto& row : cases) {
        Scene scene;
        scene.SetValueMapping(ValueMapping(2, -1024.0, 3071.0, "HU"));
        scene.SetStartWindow(ValueMapping(1, -1000.0, -1000.0 + 255.0 / 254.0 * 1500.0, "HU"));
        scene.SetStartTable(row.table);
        const boost::shared_array<float> table = scene.BuildTransferFunction();
        VisibleDensityRuns visible;
        visible.Update(table.get(), scene.TableEntries());
        // The window's upper end, 506 HU, lies in bin 95 of 256.
        EXPECT_EQ(visible.Visible(101, 255), row.reachesTheTop) << static_cast<int>(row.table);
        EXPECT_FALSE(visible.Visible(0, 5)) << "air stays empty, " << static_cast<int>(row.table);
    }
}

// A third run is merged into the second: the gap between them counts as showing, the gap between
// the first two does not.
TEST(VisibleDensityRunsTest, LaterRunsWidenTheSecond) {
    const std::vector<float> table = TableWithAlpha({{10, 1.0f}, {100, 1.0f}, {200, 1.0f}});
    VisibleDensityRuns visible;
    visible.Update(table.data());
    EXPECT_EQ(visible.Runs(), (std::array<float, 4>{9.0f, 11.0f, 99.0f, 201.0f}));
    EXPECT_FALSE(visible.Visible(12, 98));
    EXPECT_TRUE(visible.Visible(150, 150));
}

TEST(VisibleDensityRunsTest, UpdateReplacesTheWholePreviousTable) {
    VisibleDensityRuns visible;
    const std::vector<float> first = TableWithAlpha({{10, 1.0f}, {50, 1.0f}});
    visible.Update(first.data());
    ASSERT_TRUE(visible.Visible(0, 20));
    const std::vector<float> second = TableWithAlpha({{200, 1.0f}});
    visible.Update(second.data());
    EXPECT_FALSE(visible.Visible(0, 20));
    EXPECT_FALSE(visible.Visible(45, 55));
    EXPECT_TRUE(visible.Visible(190, 210));
}

} // namespace
} // namespace Corvane

namespace Corvane {
namespace {

// Codes of 16 bits keep ranges of their bins (code / 256): a cell of codes 1000 to 40000 covers
// bins 3 to 156.
TEST(DensityRangeLevelsTest, SixteenBitCodesKeepTheRangesOfTheirBins) {
    std::vector<unsigned short> codes(8 * 8 * 8, 1000);
    codes[(4 * 8 + 4) * 8 + 4] = 40000;
    const DensityRangeLevels levels(codes.data(), 8, 8, 8, DensityRangeLevels::Layout());
    const std::size_t cell = (2u * 5 + 2) * 5 + 2;
    EXPECT_EQ(levels.Texels()[4 * cell], 256 * (40000 / 256) + 1000 / 256);
    EXPECT_EQ(levels.Range(0, 2, 2, 2), (std::array<int, 2>{3, 156}));
}

// A table of 4096 entries over the codes: density (bin) d stands for entries 16 d to 16 d + 15,
// and shows when one of them or the entry on either side has alpha.
TEST(VisibleDensityRunsTest, AFinerTableShowsTheBinsThatHoldOrTouchItsAlpha) {
    const int entries = 4096;
    const struct {
        int entry;
        std::array<float, 4> runs;
    } cases[] = {
        {1600, {99.0f, 100.0f, 256.0f, -1.0f}},  // the first entry of bin 100 touches bin 99
        {1615, {100.0f, 101.0f, 256.0f, -1.0f}}, // the last touches bin 101
        {1607, {100.0f, 100.0f, 256.0f, -1.0f}}, // one in the middle only its own bin
        {0, {0.0f, 0.0f, 256.0f, -1.0f}},        {4095, {255.0f, 255.0f, 256.0f, -1.0f}},
    };
    for (const auto& testCase : cases) {
        std::vector<float> table(4 * entries, 0.0f);
        table[static_cast<std::size_t>(4 * testCase.entry + 3)] = 0.5f;
        VisibleDensityRuns visible;
        visible.Update(table.data(), entries);
        EXPECT_EQ(visible.Runs(), testCase.runs) << "entry " << testCase.entry;
    }
}

} // namespace
} // namespace Corvane
