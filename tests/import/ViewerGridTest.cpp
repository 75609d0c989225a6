#include "ViewerGrid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Corvane {
namespace {

using Vector = VolumeGeometry::Vector;

void ExpectNear(const Vector& actual, const Vector& expected, double tolerance) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(actual[axis], expected[axis], tolerance) << "component " << axis;
    }
}

// 300 x 400 x 200 mm in LPS order, voxel (0, 0, 0) at the patient's right, front, feet.
VolumeGeometry AxialScan() {
    VolumeGeometry scan;
    scan.size = {300, 200, 100};
    scan.spacing = {1.0, 2.0, 2.0};
    scan.axes = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    scan.origin = {-149.5, -199.0, -99.0};
    return scan;
}

TEST(ViewerGridTest, AxesPointToThePatientsRightTheBackAndTheFeet) {
    const std::array<Vector, 3> axes = ViewerGrid::Axes();
    ExpectNear(axes[0], {-1, 0, 0}, 0.0);
    ExpectNear(axes[1], {0, 1, 0}, 0.0);
    ExpectNear(axes[2], {0, 0, -1}, 0.0);
}

TEST(ViewerGridTest, TheLongestExtentFillsTheCubeAndXVoxelsAreTwiceAsWide) {
    const VolumeGeometry grid = ViewerGrid::Enclosing(AxialScan());
    EXPECT_EQ(grid.size, ViewerGrid::Size);
    // 400 mm front to back is the longest: 400 / 128 across, 400 / 256 along the other two.
    ExpectNear(grid.spacing, {3.125, 1.5625, 1.5625}, 1e-12);
}

TEST(ViewerGridTest, TheFirstVoxelIsAtTheLeftFrontTopCornerOfTheCentredCube) {
    const VolumeGeometry grid = ViewerGrid::Enclosing(AxialScan());
    // The scan's box is centred on the LPS origin; the cube of 400 mm around it.
    ExpectNear(grid.PhysicalPoint({63.5, 127.5, 127.5}), {0, 0, 0}, 1e-9);
    // Half a voxel in from the cube's faces: toward the left (+x), the front (-y), the top (+z).
    ExpectNear(grid.PhysicalPoint({0, 0, 0}), {200 - 1.5625, -200 + 0.78125, 200 - 0.78125}, 1e-9);
    ExpectNear(grid.PhysicalPoint({127, 255, 255}), {-200 + 1.5625, 200 - 0.78125, -200 + 0.78125},
               1e-9);
}

TEST(ViewerGridTest, ARotatedScanIsMeasuredAlongTheViewersAxes) {
    VolumeGeometry scan = AxialScan();
    const double half = std::sqrt(0.5);
    // Turned 45 degrees about the long axis: 300 and 400 mm become (300 + 400) / sqrt(2) wide
    // and deep.
    scan.axes = {{{half, half, 0}, {-half, half, 0}, {0, 0, 1}}};
    const VolumeGeometry grid = ViewerGrid::Enclosing(scan);
    const double edge = 700.0 * half;
    ExpectNear(grid.spacing, {edge / 128, edge / 256, edge / 256}, 1e-9);
}

TEST(ViewerGridTest, BlursOnlyAlongAxesTheGridSamplesMoreCoarsely) {
    const VolumeGeometry scan = AxialScan();
    const VolumeGeometry grid = ViewerGrid::Enclosing(scan);
    const Vector sigmas = ViewerGrid::AntiAliasingSigmas(scan, grid);
    // Across: 3.125 mm on 1 mm voxels, half of (3.125 - 1) voxels; the others are finer.
    ExpectNear(sigmas, {0.5 * (3.125 - 1.0), 0.0, 0.0}, 1e-12);
}

TEST(ViewerGridTest, AnObliqueAxisBlursByTheGridSpacingsItCrosses) {
    VolumeGeometry scan;
    scan.size = {1000, 10, 10};
    scan.spacing = {0.25, 50.0, 50.0};
    const double half = std::sqrt(0.5);
    scan.axes = {{{half, half, 0}, {-half, half, 0}, {0, 0, 1}}};
    scan.origin = {0, 0, 0};
    VolumeGeometry grid;
    grid.axes = ViewerGrid::Axes();
    grid.spacing = {2.0, 1.0, 1.0};
    // Half across and half front to back: sqrt(4 / 2 + 1 / 2) mm, in 0.25 mm voxels.
    const double gridStep = std::sqrt(2.5);
    const Vector sigmas = ViewerGrid::AntiAliasingSigmas(scan, grid);
    EXPECT_NEAR(sigmas[0], 0.5 * (gridStep / 0.25 - 1.0) * 0.25, 1e-12);
    EXPECT_EQ(sigmas[1], 0.0);
    EXPECT_EQ(sigmas[2], 0.0);
}

} // namespace
} // namespace Corvane
