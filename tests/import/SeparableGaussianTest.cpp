// The in-place blur gives what ITK's discrete Gaussian gives, kernels and edges alike.
#include "SeparableGaussian.h"
#include "support/FloatDifference.h"

#include <gtest/gtest.h>
#include <itkDiscreteGaussianImageFilter.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace Corvane::Testing {
namespace {

// The generator starts from the same seed on each call, so a failing voxel can be reproduced with
// the same standard library.
Scan::Image::Pointer Noise(const Scan::Image::SizeType& size,
                           const Scan::Image::SpacingType& spacing) {
    const Scan::Image::Pointer image = Scan::Image::New();
    image->SetRegions(size);
    image->SetSpacing(spacing);
    image->Allocate();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1000.0f, 2000.0f);
    std::generate_n(image->GetBufferPointer(), image->GetBufferedRegion().GetNumberOfPixels(),
                    [&] { return value(random); });
    return image;
}

// Sigmas are in the units of the spacing, not in voxels: 4.0 along y at spacing 0.8 is 5 voxels. A
// zero leaves that axis unblurred.
struct BlurCase {
    const char* name;
    VolumeGeometry::Vector sigmas;
};

TEST(SeparableGaussianTest, MatchesItksDiscreteGaussianInPlace) {
    // Sizes and spacings unlike on every axis; lines shorter than a kernel on the last.
    const Scan::Image::SizeType size = {{23, 17, 6}};
    // The vector copies the three numbers, so the temporary array may go at the end of the
    // statement.
    const Scan::Image::SpacingType spacing(std::array<double, 3>{0.5, 0.8, 2.0}.data());
    const BlurCase cases[] = {
        {"every axis", {0.6, 1.2, 1.5}},
        {"x and z", {1.0, 0.0, 3.0}},
        {"y alone, wide", {0.0, 4.0, 0.0}},
    };
    for (const BlurCase& blurCase : cases) {
        SCOPED_TRACE(blurCase.name);
        const Scan::Image::Pointer image = Noise(size, spacing);
        using Blur = itk::DiscreteGaussianImageFilter<Scan::Image, Scan::Image>;
        const Blur::Pointer reference = Blur::New();
        reference->SetInput(image);
        Blur::ArrayType variances;
        for (unsigned int axis = 0; axis < 3; ++axis) {
            // ITK takes variances, the blur under test takes sigmas: 1.2 becomes 1.44.
            variances[axis] = blurCase.sigmas[axis] * blurCase.sigmas[axis];
        }
        reference->SetVariance(variances);
        reference->SetUseImageSpacing(true);
        reference->SetMaximumError(0.01);
        reference->SetMaximumKernelWidth(32);
        // The reference must be finished before BlurInPlace runs: its input is the same image,
        // which the blur overwrites.
        reference->Update();

        // 0.01 and 32 repeat the maximum error and kernel width set on ITK's filter. They decide
        // where a kernel is cut off, so the two places must change together.
        const SeparableGaussian blur(*image, blurCase.sigmas, 0.01, 32);
        EXPECT_TRUE(blur.BlursAnything());
        blur.BlurInPlace(*image);
        const float* expected = reference->GetOutput()->GetBufferPointer();
        const float* blurred = image->GetBufferPointer();
        const FloatDifference worst = FloatDifference::Largest(
            blurred, expected, image->GetBufferedRegion().GetNumberOfPixels());
        // Floats against ITK's doubles, over values 3000 apart.
        EXPECT_LT(worst.largest, 2e-3f) << "voxel " << worst.index;
    }
}

TEST(SeparableGaussianTest, NoSigmaLeavesTheValues) {
    const Scan::Image::SizeType size = {{5, 4, 3}};
    const Scan::Image::SpacingType spacing(1.0);
    const Scan::Image::Pointer image = Noise(size, spacing);
    // Copies all 5 x 4 x 3 = 60 voxels beforehand, since the blur works on the image itself.
    const std::vector<float> before(image->GetBufferPointer(), image->GetBufferPointer() + 60);
    const SeparableGaussian blur(*image, {0.0, 0.0, 0.0}, 0.01, 32);
    EXPECT_FALSE(blur.BlursAnything());
    blur.BlurInPlace(*image);
    // Exact equality, unlike the tolerance against ITK: with no sigma not even rounding may touch
    // a value.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), image->GetBufferPointer()));
}

} // namespace
} // namespace Corvane::Testing
