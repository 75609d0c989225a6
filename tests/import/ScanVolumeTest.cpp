#include "ScanVolume.h"
#include "ImportError.h"
#include "ProgressReporter.h"
#include "ScanFloats.h"
#include "SyntheticScan.h"
#include "ViewerGridResampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvane::Testing {
namespace {

using Vector = VolumeGeometry::Vector;

// A scan whose voxel i holds i, as read (LPS geometry, floats).
Scan NumberedScan(const VolumeGeometry& geometry) {
    const Scan::Image::Pointer image = Scan::Image::New();
    ViewerGridResampler::SetGeometry(*image, geometry);
    image->Allocate();
    float* values = image->GetBufferPointer();
    for (std::size_t index = 0; index < geometry.size[0] * geometry.size[1] * geometry.size[2];
         ++index) {
        values[index] = static_cast<float>(index);
    }
    Scan scan;
    scan.voxels = image;
    return scan;
}

VolumeLimits Unlimited() {
    VolumeLimits limits;
    limits.largestSide = 1 << 14;
    limits.largestVoxelCount = std::size_t(1) << 32;
    return limits;
}

// Sagittal slices from the patient's left to right, rows toward the feet, columns toward the back:
// every viewer axis walks a different source axis, all of them forwards.
TEST(ScanVolumeTest, ScanAlongTheViewersAxesIsReorderedVoxelForVoxel) {
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {3, 4, 5}, {2, 3, 1.5}, {{{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}}, {0, 0, 0});
    const Scan scan = NumberedScan(geometry);
    ProgressReporter silent(false);
    ScanVolume scanVolume(silent);
    const Volume volume = scanVolume.Make(scan, IntensityWindow(0.0, 255.0), 0.0f, Unlimited());

    // Viewer x (toward the right) is source axis 2 (toward the right too), viewer y (toward the
    // back) source axis 0, viewer z (toward the feet) source axis 1.
    ASSERT_EQ(volume.GetSize(), (Volume::Size{5, 3, 4}));
    EXPECT_EQ(volume.GetSpacing(), (Volume::Spacing{1.5f, 2.0f, 3.0f}));
    for (int z = 0; z < 4; ++z) {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                const int source = y + 3 * z + 12 * x;
                EXPECT_EQ(volume.Voxels()[static_cast<std::size_t>(x + 5 * y + 15 * z)], source)
                    << x << ", " << y << ", " << z;
            }
        }
    }
    EXPECT_EQ(scanVolume.ReductionText(), "");
}

// Axial slices in LPS: the viewer's x and z run against the scan's.
TEST(ScanVolumeTest, MirroredAxesAreWalkedBackwards) {
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {4, 3, 2}, {1, 1, 1}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0});
    ProgressReporter silent(false);
    ScanVolume scanVolume(silent);
    const Volume volume =
        scanVolume.Make(NumberedScan(geometry), IntensityWindow(0.0, 255.0), 0.0f, Unlimited());
    ASSERT_EQ(volume.GetSize(), (Volume::Size{4, 3, 2}));
    // Viewer voxel (0, 0, 0): the patient's far right, front, top: source (3, 0, 1).
    EXPECT_EQ(volume.Voxels()[0], 3 + 12);
    // Viewer voxel (3, 2, 1): source (0, 2, 0).
    EXPECT_EQ(volume.Voxels()[3 + 4 * 2 + 12], 0 + 4 * 2);
}

// The viewer reads a scan for its volume alone: Take gives Make's volume and lets the image go, so
// that its memory is free before the textures are made.
TEST(ScanVolumeTest, TakeGivesTheSameVolumeAndLetsTheImageGo) {
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {4, 3, 2}, {1, 2, 1}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0});
    Scan scan = NumberedScan(geometry);
    ProgressReporter silent(false);
    ScanVolume scanVolume(silent);
    const Volume made = scanVolume.Make(scan, IntensityWindow(0.0, 255.0), 0.0f, Unlimited());
    const Volume taken = scanVolume.Take(scan, IntensityWindow(0.0, 255.0), 0.0f, Unlimited());
    EXPECT_FALSE(scan.voxels);
    ASSERT_EQ(taken.GetSize(), made.GetSize());
    EXPECT_EQ(taken.GetSpacing(), made.GetSpacing());
    EXPECT_NE(taken.Voxels().get(), made.Voxels().get());
    EXPECT_TRUE(std::equal(made.Voxels().get(), made.Voxels().get() + made.VoxelCount(),
                           taken.Voxels().get()));
}

struct FullRangeCase {
    const char* name;
    // Voxel i's value, of 24.
    float (*value)(std::size_t index);
    float outsideValue;
    int bytesPerVoxel;
    double low;
    double high;
};

// The viewer keeps a scan whole, the outside value included: at most 256 whole values as bytes,
// code = value - lowest, the outside value at its nearest code; anything else as 16-bit codes over
// lowest to highest.
TEST(ScanVolumeTest, FullRangeKeepsEveryValueAsACode) {
    const FullRangeCase cases[] = {
        {"whole values", [](std::size_t i) { return static_cast<float>(i); }, -5.0f, 1, -5.0,
         250.0},
        {"256 values", [](std::size_t i) { return i == 23 ? 250.0f : i; }, -5.0f, 1, -5.0, 250.0},
        {"257 values", [](std::size_t i) { return i == 23 ? 251.0f : i; }, -5.0f, 2, -5.0, 251.0},
        {"wide", [](std::size_t i) { return 100.0f * i; }, -5.0f, 2, -5.0, 2300.0},
        {"fractions", [](std::size_t i) { return i + 0.5f; }, 0.5f, 2, 0.5, 23.5},
        {"fractional outside", [](std::size_t i) { return static_cast<float>(i); }, -0.5f, 1, -1.0,
         254.0},
        {"fractional outside, 257 codes", [](std::size_t i) { return i == 23 ? 255.0f : i; }, -0.5f,
         2, -0.5, 255.0},
        {"not finite",
         [](std::size_t i) { return i == 3 ? std::numeric_limits<float>::quiet_NaN() : i; }, 0.0f,
         1, 0.0, 255.0},
        {"beyond 2^24", [](std::size_t i) { return 3.0e7f + 2.0f * (i % 2); }, 3.0e7f, 2, 3.0e7,
         3.0e7 + 2.0},
        {"one fraction", [](std::size_t) { return 0.25f; }, 0.25f, 2, 0.25, 1.25},
    };
    const VolumeGeometry aligned = SyntheticScan::Centred(
        {4, 3, 2}, {1, 2, 1}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0});
    ProgressReporter silent(false);
    ScanVolume scanVolume(silent);
    // Values 0 to 23 are bytes as they are, so these bytes name the voxel each code comes from.
    const Volume order =
        scanVolume.Make(NumberedScan(aligned), IntensityWindow(0.0, 255.0), 0.0f, Unlimited());
    for (const FullRangeCase& range : cases) {
        SCOPED_TRACE(range.name);
        Scan scan = NumberedScan(aligned);
        float* values = FloatsOf(scan.voxels)->GetBufferPointer();
        for (std::size_t index = 0; index < 24; ++index) {
            values[index] = range.value(index);
        }
        const ValueMapping mapping =
            ScanVolume::FullRange(FiniteValues::Of(scan), range.outsideValue, true);
        EXPECT_EQ(mapping.BytesPerVoxel(), range.bytesPerVoxel);
        EXPECT_DOUBLE_EQ(mapping.Low(), range.low);
        EXPECT_DOUBLE_EQ(mapping.High(), range.high);
        EXPECT_EQ(mapping.Unit(), "HU");
        const Volume volume = scanVolume.Make(scan, mapping, range.outsideValue, Unlimited());
        ASSERT_EQ(volume.BytesPerVoxel(), range.bytesPerVoxel);
        ASSERT_EQ(volume.VoxelCount(), order.VoxelCount());
        for (std::size_t voxel = 0; voxel < volume.VoxelCount(); ++voxel) {
            const int code =
                range.bytesPerVoxel == 1
                    ? volume.Voxels()[voxel]
                    : reinterpret_cast<const unsigned short*>(volume.Voxels().get())[voxel];
            const float value = values[order.Voxels()[voxel]];
            EXPECT_EQ(code, mapping.CodeOf(value)) << "voxel " << voxel;
            if (range.bytesPerVoxel == 1 && std::isfinite(value)) {
                EXPECT_EQ(code, value - range.low) << "voxel " << voxel;
            }
        }
    }
    const Scan scan = NumberedScan(aligned);
    EXPECT_EQ(ScanVolume::FullRange(FiniteValues::Of(scan), 0.0f, false).Unit(), "");
}

struct ReductionCase {
    std::array<std::size_t, 3> size;
    int largestSide;
    std::size_t largestVoxelCount;
    int factor;
};

TEST(ScanVolumeTest, ReductionIsTheSmallestWholeFactorThatFits) {
    const ReductionCase cases[] = {
        {{40, 40, 40}, 40, 64000, 1}, {{41, 40, 40}, 40, 1 << 20, 2},
        {{25, 8, 8}, 10, 1 << 20, 3}, {{20, 20, 20}, 100, 1000, 2},
        {{20, 20, 20}, 100, 999, 3},  {{2100, 4, 4}, 2048, 1 << 30, 2},
    };
    for (const ReductionCase& reduction : cases) {
        const VolumeGeometry geometry = SyntheticScan::Centred(
            reduction.size, {1, 1, 1}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0});
        VolumeLimits limits;
        limits.largestSide = reduction.largestSide;
        limits.largestVoxelCount = reduction.largestVoxelCount;
        EXPECT_EQ(ScanVolume::ReductionFactor(geometry, limits), reduction.factor)
            << reduction.size[0] << " x " << reduction.size[1] << " x " << reduction.size[2];
    }
}

// Oblique, with voxels a million times wider along one axis than along another: the grid along
// the viewer's axes needs a factor in the millions, found at once rather than counted up to.
TEST(ScanVolumeTest, ExtremeObliqueScanGetsItsFactorAtOnce) {
    const double cos30 = std::sqrt(3.0) / 2.0;
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {3, 3, 3}, {1e6, 1e-6, 1}, {{{cos30, 0.5, 0}, {-0.5, cos30, 0}, {0, 0, 1}}}, {0, 0, 0});
    VolumeLimits limits;
    limits.largestSide = 2048;
    limits.largestVoxelCount = 357913941;

    const int factor = ScanVolume::ReductionFactor(geometry, limits);

    const auto fits = [&limits](const VolumeGeometry& grid) {
        return std::all_of(grid.size.begin(), grid.size.end(),
                           [&limits](std::size_t side) {
                               return side <= static_cast<std::size_t>(limits.largestSide);
                           }) &&
               grid.size[0] * grid.size[1] * grid.size[2] <= limits.largestVoxelCount;
    };
    EXPECT_GT(factor, 1000000);
    EXPECT_TRUE(fits(ScanVolume::NativeGrid(geometry, factor)));
    EXPECT_FALSE(fits(ScanVolume::NativeGrid(geometry, factor - 1)));
}

TEST(ScanVolumeTest, ReducedGridKeepsTheBoxCentreAndSaysSo) {
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {25, 8, 8}, {1, 1, 1}, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {10, 20, 30});
    VolumeLimits limits;
    limits.largestSide = 10;
    limits.largestVoxelCount = 1000;
    ProgressReporter silent(false);
    ScanVolume scanVolume(silent);
    const Volume volume =
        scanVolume.Make(NumberedScan(geometry), IntensityWindow(0.0, 2000.0), 0.0f, limits);
    EXPECT_EQ(volume.GetSize(), (Volume::Size{9, 3, 3}));
    EXPECT_EQ(volume.GetSpacing(), (Volume::Spacing{3.0f, 3.0f, 3.0f}));
    const VolumeGeometry grid = ScanVolume::NativeGrid(geometry, 3);
    const Vector centre = grid.PhysicalPoint({4.0, 1.0, 1.0});
    EXPECT_NEAR(centre[0], 10.0, 1e-9);
    EXPECT_NEAR(centre[1], 20.0, 1e-9);
    EXPECT_NEAR(centre[2], 30.0, 1e-9);
    EXPECT_EQ(scanVolume.ReductionText(),
              "the scan's 25 x 8 x 8 voxels exceed the renderer's limits (10 along an axis, 1000 "
              "in all): reduced by 3 to 9 x 3 x 3");
}

TEST(ScanVolumeTest, ObliqueScanIsNotAlongTheViewersAxes) {
    const double cosine = std::cos(0.01);
    const double sine = std::sin(0.01);
    VolumeGeometry geometry = SyntheticScan::Centred(
        {4, 4, 4}, {1, 1, 1}, {{{cosine, sine, 0}, {-sine, cosine, 0}, {0, 0, 1}}}, {0, 0, 0});
    EXPECT_FALSE(ScanVolume::AlongViewerAxes(geometry));
    geometry.axes = {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}};
    EXPECT_TRUE(ScanVolume::AlongViewerAxes(geometry));
}

} // namespace
} // namespace Corvane::Testing
