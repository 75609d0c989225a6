// The reduction blurs and resamples a slab at a time from the scan in its own type: every grid
// value must equal what blurring the whole scan in floats and resampling it gives.
#include "ViewerGridResampler.h"
#include "ScanFloats.h"
#include "ScanVolume.h"
#include "SyntheticScan.h"
#include "support/FloatDifference.h"

#include <gtest/gtest.h>
#include <itkLinearInterpolateImageFunction.h>
#include <itkResampleImageFilter.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace Corvane::Testing {
namespace {

using Bytes = ScanVoxels::ImageOf<std::uint8_t>;

Bytes::Pointer NoiseBytes(const VolumeGeometry& geometry) {
    const Bytes::Pointer image = Bytes::New();
    ViewerGridResampler::SetGeometry(*image, geometry);
    image->Allocate();
    std::mt19937 random(11);
    std::uniform_int_distribution<int> value(0, 255);
    std::generate_n(image->GetBufferPointer(), image->GetBufferedRegion().GetNumberOfPixels(),
                    [&] { return static_cast<std::uint8_t>(value(random)); });
    return image;
}

// The whole scan as floats, blurred at once, resampled at once: what the slabs must add up to.
std::vector<float> WholeBlurredAndResampled(const ScanVoxels& scan, const VolumeGeometry& grid,
                                            float outsideValue) {
    const Scan::Image::Pointer floats = FloatsOf(scan);
    const SeparableGaussian blur = ViewerGridResampler::AntiAliasingBlur(*floats, grid);
    EXPECT_TRUE(blur.BlursAnything());
    blur.BlurInPlace(*floats);

    using Resampler = itk::ResampleImageFilter<Scan::Image, Scan::Image>;
    const Resampler::Pointer resampler = Resampler::New();
    resampler->SetInput(floats);
    resampler->SetInterpolator(itk::LinearInterpolateImageFunction<Scan::Image, double>::New());
    resampler->SetDefaultPixelValue(outsideValue);
    const Scan::Image::Pointer gridImage = Scan::Image::New();
    ViewerGridResampler::SetGeometry(*gridImage, grid);
    resampler->SetOutputParametersFromImage(gridImage);
    resampler->Update();
    const Scan::Image* output = resampler->GetOutput();
    return std::vector<float>(output->GetBufferPointer(),
                              output->GetBufferPointer() +
                                  output->GetBufferedRegion().GetNumberOfPixels());
}

struct ReductionCase {
    const char* name;
    std::array<VolumeGeometry::Vector, 3> axes;
    int factor;
};

TEST(ViewerGridResamplerTest, SlabsFromTheScansOwnTypeEqualTheWholeScanBlurred) {
    const double tilt = 0.4;
    const ReductionCase cases[] = {
        // Slabs of the grid are slabs of the scan: cut along one axis only.
        {"along the viewer's axes, by 2", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 2},
        {"along the viewer's axes, by 3", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 3},
        // Slabs of the grid cut the scan along every axis.
        {"oblique, by 2",
         {{{std::cos(tilt), 0, std::sin(tilt)}, {0, 1, 0}, {-std::sin(tilt), 0, std::cos(tilt)}}},
         2},
    };
    for (const ReductionCase& reduction : cases) {
        SCOPED_TRACE(reduction.name);
        const VolumeGeometry source =
            SyntheticScan::Centred({41, 37, 90}, {0.7, 0.9, 0.5}, reduction.axes, {3, -2, 5});
        const ScanVoxels scan(NoiseBytes(source));
        const VolumeGeometry grid = ScanVolume::NativeGrid(source, reduction.factor);
        ASSERT_GT(grid.size[2], 16u) << "fewer grid slices than slabs";
        ProgressReporter silent(false);
        const std::vector<float> slabs = ViewerGridResampler(silent).Resample(scan, grid, -5.0f);
        const std::vector<float> whole = WholeBlurredAndResampled(scan, grid, -5.0f);
        ASSERT_EQ(slabs.size(), whole.size());
        const FloatDifference worst =
            FloatDifference::Largest(slabs.data(), whole.data(), whole.size());
        EXPECT_LT(worst.largest, 1e-3f) << "voxel " << worst.index << ": " << slabs[worst.index]
                                        << " against " << whole[worst.index];
    }
}

} // namespace
} // namespace Corvane::Testing
