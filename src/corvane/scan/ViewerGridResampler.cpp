#include "ViewerGridResampler.h"

#include "ViewerGrid.h"

#include <itkDiscreteGaussianImageFilter.h>
#include <itkLinearInterpolateImageFunction.h>
#include <itkResampleImageFilter.h>

#include <algorithm>

namespace Corvane {

namespace {

Scan::Image::Pointer AntiAliased(const Scan::Image::Pointer& source,
                                 const VolumeGeometry::Vector& sigmas, ProgressReporter& progress) {
    if (std::all_of(sigmas.begin(), sigmas.end(), [](double sigma) { return sigma <= 0.0; })) {
        return source;
    }
    using Blur = itk::DiscreteGaussianImageFilter<Scan::Image, Scan::Image>;
    const Blur::Pointer blur = Blur::New();
    blur->SetInput(source);
    Blur::ArrayType variances;
    double widestInVoxels = 0.0;
    for (unsigned int axis = 0; axis < 3; ++axis) {
        variances[axis] = sigmas[axis] * sigmas[axis];
        widestInVoxels = std::max(widestInVoxels, sigmas[axis] / source->GetSpacing()[axis]);
    }
    blur->SetVariance(variances);
    blur->SetUseImageSpacing(true);
    blur->SetMaximumError(0.01);
    // Room for the kernel to reach its error bound, about four sigmas each side.
    blur->SetMaximumKernelWidth(std::max(32u, static_cast<unsigned int>(8.0 * widestInVoxels) + 3));
    progress.Watch(*blur, "Smoothing");
    blur->Update();
    progress.Finish();
    Scan::Image::Pointer smoothed = blur->GetOutput();
    smoothed->DisconnectPipeline();
    return smoothed;
}

} // namespace

ViewerGridResampler::ViewerGridResampler(ProgressReporter& progress) : m_progress(progress) {}

VolumeGeometry ViewerGridResampler::GeometryOf(const Scan::Image& image) {
    VolumeGeometry geometry;
    const Scan::Image::SizeType size = image.GetLargestPossibleRegion().GetSize();
    const Scan::Image::IndexType start = image.GetLargestPossibleRegion().GetIndex();
    Scan::Image::PointType origin;
    image.TransformIndexToPhysicalPoint(start, origin);
    for (unsigned int axis = 0; axis < 3; ++axis) {
        geometry.size[axis] = size[axis];
        geometry.spacing[axis] = image.GetSpacing()[axis];
        geometry.origin[axis] = origin[axis];
        for (unsigned int component = 0; component < 3; ++component) {
            geometry.axes[axis][component] = image.GetDirection()[component][axis];
        }
    }
    return geometry;
}

std::vector<float> ViewerGridResampler::Resample(const Scan::Image::Pointer& source,
                                                 const VolumeGeometry& grid, float outsideValue) {
    const Scan::Image::Pointer smoothed =
        AntiAliased(source, ViewerGrid::AntiAliasingSigmas(GeometryOf(*source), grid), m_progress);

    using Resampler = itk::ResampleImageFilter<Scan::Image, Scan::Image>;
    const Resampler::Pointer resampler = Resampler::New();
    resampler->SetInput(smoothed);
    resampler->SetInterpolator(itk::LinearInterpolateImageFunction<Scan::Image, double>::New());
    resampler->SetDefaultPixelValue(outsideValue);
    Scan::Image::SizeType size;
    Scan::Image::SpacingType spacing;
    Scan::Image::PointType origin;
    Scan::Image::DirectionType direction;
    for (unsigned int axis = 0; axis < 3; ++axis) {
        size[axis] = grid.size[axis];
        spacing[axis] = grid.spacing[axis];
        origin[axis] = grid.origin[axis];
        for (unsigned int component = 0; component < 3; ++component) {
            direction[component][axis] = grid.axes[axis][component];
        }
    }
    resampler->SetSize(size);
    resampler->SetOutputSpacing(spacing);
    resampler->SetOutputOrigin(origin);
    resampler->SetOutputDirection(direction);
    m_progress.Watch(*resampler, "Resampling");
    resampler->Update();
    m_progress.Finish();

    const Scan::Image* output = resampler->GetOutput();
    const std::size_t count = output->GetLargestPossibleRegion().GetNumberOfPixels();
    return std::vector<float>(output->GetBufferPointer(), output->GetBufferPointer() + count);
}

} // namespace Corvane
