#include "RegionChoice.h"
#include "ScanVolume.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace Corvane::Testing {
namespace {

const std::size_t TextureBytes = 6;
const VolumeLimits Roomy{2048, std::size_t{1} << 30};

// Index axes along LPS: the viewer's x (the patient's right) and z (the feet) run against them.
VolumeGeometry AlongLps(std::size_t x, std::size_t y, std::size_t z, double spacing,
                        double firstCentre) {
    VolumeGeometry geometry;
    geometry.size = {x, y, z};
    geometry.spacing = {spacing, spacing, spacing};
    geometry.origin = {firstCentre, firstCentre, firstCentre};
    geometry.axes = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    return geometry;
}

// Two levels of the same 64 x 48 x 32 mm box.
const std::vector<VolumeGeometry> Pyramid = {AlongLps(64, 48, 32, 1.0, 0.0),
                                             AlongLps(32, 24, 16, 2.0, 0.5)};

// Index 0 towards the head, 1 towards the patient's left, 2 towards the back.
VolumeGeometry Permuted() {
    VolumeGeometry geometry;
    geometry.size = {30, 20, 10};
    geometry.spacing = {1.0, 1.0, 1.0};
    geometry.origin = {0.0, 0.0, 0.0};
    geometry.axes = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
    return geometry;
}

struct BoxCase {
    const char* name;
    VolumeGeometry level;
    VolumeGeometry shown;
    RegionChoice::Fractions low;
    RegionChoice::Fractions high;
    ZarrArray::Index3 start;
    ZarrArray::Index3 size;
};

TEST(RegionChoice, BoxOfTheLevelsVoxelsWithinTheCropBox) {
    const VolumeGeometry coarseGrid = ScanVolume::NativeGrid(Pyramid[1], 1);
    const BoxCase cases[] = {
        {"whole", Pyramid[0], coarseGrid, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {64, 48, 32}},
        // The patient's right quarter is the left end of x; the head half the upper end of z.
        {"right quarter, head half, level 0",
         Pyramid[0],
         coarseGrid,
         {0, 0.25, 0},
         {0.25, 0.75, 0.5},
         {48, 12, 16},
         {16, 24, 16}},
        {"same box, level 1",
         Pyramid[1],
         coarseGrid,
         {0, 0.25, 0},
         {0.25, 0.75, 0.5},
         {24, 6, 8},
         {8, 12, 8}},
        // A face within a voxel takes the voxel.
        {"faces inside voxels",
         Pyramid[0],
         coarseGrid,
         {0.01, 0.0, 0.0},
         {0.99, 0.5, 0.52},
         {0, 0, 15},
         {64, 24, 17}},
        {"thin box keeps a voxel",
         Pyramid[0],
         coarseGrid,
         {0.5, 0.5, 0.5},
         {0.5, 0.5, 0.5},
         {32, 24, 16},
         {1, 1, 1}},
        {"axes in another order",
         Permuted(),
         ScanVolume::NativeGrid(Permuted(), 1),
         {0.5, 0.0, 0.0},
         {1.0, 0.5, 1.0 / 3.0},
         {20, 0, 0},
         {10, 10, 5}},
    };
    for (const BoxCase& box : cases) {
        const ZarrArray::Box region = RegionChoice::BoxAt(box.level, box.shown, box.low, box.high);
        EXPECT_EQ(region.start, box.start) << box.name;
        EXPECT_EQ(region.size, box.size) << box.name;
    }
}

struct ChoiceCase {
    const char* name;
    std::size_t budget;
    VolumeLimits limits;
    std::optional<std::size_t> level;
};

// The right quarter and head half of the light pyramid above, with level 1 shown: its region at
// level 0 takes 6144 voxels at 7 bytes and the shown level's 12288 at 6, 116736 bytes; at level 1,
// 79104.
TEST(RegionChoice, FinestLevelWhoseRegionFits) {
    const ChoiceCase cases[] = {
        {"plenty", std::size_t{1} << 30, Roomy, 0},
        {"exactly level 0", 116736, Roomy, 0},
        {"a byte short of level 0", 116735, Roomy, 1},
        {"renderer's side", std::size_t{1} << 30, {20, std::size_t{1} << 30}, 1},
        {"nothing fits", 79103, Roomy, std::nullopt},
    };
    const VolumeGeometry shown = ScanVolume::NativeGrid(Pyramid[1], 1);
    for (const ChoiceCase& choiceCase : cases) {
        const std::optional<RegionChoice> choice =
            RegionChoice::For(Pyramid, shown, {0, 0.25, 0}, {0.25, 0.75, 0.5}, choiceCase.budget,
                              choiceCase.limits, TextureBytes, 1);
        ASSERT_EQ(choice.has_value(), choiceCase.level.has_value()) << choiceCase.name;
        if (choice) {
            EXPECT_EQ(choice->Level(), *choiceCase.level) << choiceCase.name;
            EXPECT_EQ(choice->Box().size, RegionChoice::BoxAt(Pyramid[choice->Level()], shown,
                                                              {0, 0.25, 0}, {0.25, 0.75, 0.5})
                                              .size)
                << choiceCase.name;
        }
    }
}

} // namespace
} // namespace Corvane::Testing
