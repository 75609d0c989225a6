// The value line against the scan's own values and geometry: an oblique scan, resampled for the
// viewer, read back at the scan's voxels.

#include "SyntheticScan.h"
#include "SyntheticScanWriter.h"
#include "corvane/main/ScanVolumeSource.h"
#include "corvane/runner/PointReadout.h"
#include "corvane/scan/ImportOptions.h"
#include "corvane/scan/ScanVolume.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace Corvane {
namespace {

using Vector = VolumeGeometry::Vector;

// Axes turned 30 degrees about S, then 20 about the turned first axis: no axis runs along the
// viewer's.
std::array<Vector, 3> ObliqueAxes() {
    const double a = 30.0 * M_PI / 180.0;
    const double b = 20.0 * M_PI / 180.0;
    const Vector first = {std::cos(a), std::sin(a), 0.0};
    const Vector second = {-std::sin(a) * std::cos(b), std::cos(a) * std::cos(b), std::sin(b)};
    const Vector third = {std::sin(a) * std::sin(b), -std::cos(a) * std::sin(b), std::cos(b)};
    return {first, second, third};
}

// Linear in the patient: every interpolation the viewer does gives it back exactly, so the value
// read at a voxel's centre is the scan's own there.
float Density(const Vector& point) {
    return static_cast<float>(2.0 * point[0] - 3.0 * point[1] + 1.5 * point[2] + 100.0);
}

std::vector<unsigned> CodesOf(const Volume& volume, const PointReadout::Block& block) {
    std::vector<unsigned> codes;
    const Volume::Size& size = volume.GetSize();
    for (std::size_t z = block.first[2]; z < block.first[2] + block.count[2]; ++z) {
        for (std::size_t y = block.first[1]; y < block.first[1] + block.count[1]; ++y) {
            for (std::size_t x = block.first[0]; x < block.first[0] + block.count[0]; ++x) {
                const std::size_t voxel = (z * static_cast<std::size_t>(size[1]) + y) *
                                              static_cast<std::size_t>(size[0]) +
                                          x;
                if (volume.BytesPerVoxel() == 1) {
                    codes.push_back(volume.Voxels()[voxel]);
                } else {
                    unsigned short code = 0;
                    std::memcpy(&code, volume.Voxels().get() + 2 * voxel, sizeof code);
                    codes.push_back(code);
                }
            }
        }
    }
    return codes;
}

TEST(ScanReadout, TheValueVoxelAndPatientPositionAreTheScansOwnOnAnObliqueScan) {
    const Testing::TemporaryWorkingDirectory directory;
    const VolumeGeometry geometry = Testing::SyntheticScan::Centred(
        {20, 16, 12}, {1.0, 1.25, 2.0}, ObliqueAxes(), {10.0, -20.0, 30.0});
    const Testing::SyntheticScan scan(geometry, Density);
    ImportOptions options;
    options.scanPath = Testing::SyntheticScanWriter::Write(scan, Testing::ScanFormat::Nrrd,
                                                           directory.Path() / "oblique")
                           .string();
    ScanVolumeSource source(options, std::size_t(1) << 30);
    VolumeLimits limits;
    limits.largestSide = 1024;
    limits.largestVoxelCount = std::size_t(1) << 24;
    const Volume volume = source.Load(limits);
    const VolumeGeometry shown = ScanVolume::NativeGrid(geometry, 1);
    ASSERT_EQ(static_cast<std::size_t>(volume.GetSize()[0]), shown.size[0]);

    // Voxels away from the scan's faces, where the resampling had the scan all around; a point
    // off a voxel's centre by less than half a voxel names that voxel.
    const struct {
        std::array<long long, 3> voxel;
        Vector offset;
    } rows[] = {
        {{3, 3, 3}, {0.0, 0.0, 0.0}},    {{10, 8, 6}, {0.0, 0.0, 0.0}},
        {{16, 12, 8}, {0.3, -0.4, 0.2}}, {{5, 11, 4}, {-0.2, 0.45, -0.3}},
        {{14, 4, 7}, {0.1, 0.1, -0.45}},
    };
    const ValueMapping& mapping = volume.Mapping();
    const double codeStep = (mapping.High() - mapping.Low()) / mapping.HighestCode();
    for (const auto& row : rows) {
        Vector index = {static_cast<double>(row.voxel[0]), static_cast<double>(row.voxel[1]),
                        static_cast<double>(row.voxel[2])};
        const Vector patient = geometry.PhysicalPoint(index);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            index[axis] += row.offset[axis];
        }
        const Vector pointed = shown.ContinuousIndex(geometry.PhysicalPoint(index));
        const std::optional<IVolumeSource::Place> place = source.PlaceOf(pointed);
        ASSERT_TRUE(place) << row.voxel[0];
        EXPECT_EQ(place->voxel, row.voxel);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(place->patient[axis], patient[axis], 1e-9) << row.voxel[0];
        }
        const PointReadout::Block block = PointReadout::Around(place->inVolume, volume.GetSize());
        const double value = mapping.ValueOfCode(
            PointReadout::CodeAt(place->inVolume, block, CodesOf(volume, block)));
        // Each code is rounded by half a step.
        EXPECT_NEAR(value, Density(patient), 0.5 * codeStep + 1e-3) << row.voxel[0];
    }
    EXPECT_FALSE(source.PlaceOf({-5.0, 0.0, 0.0}));

    const std::vector<std::string> lines =
        PointReadout::Lines("Pointer", -1000.0, ValueMapping(1, -1024.0, -769.0, "HU"), {3, 4, 5},
                            std::array<double, 3>{-12.34, 0.04, 80.0});
    EXPECT_EQ(lines, (std::vector<std::string>{"Pointer: -1000 HU at voxel (3, 4, 5)",
                                               "LPS (-12.3, 0.0, 80.0) mm"}));
}

} // namespace
} // namespace Corvane
