#include "ViewerGridResampler.h"

#include "CroppedResampleFilter.h"
#include "SeparableGaussian.h"
#include "ViewerGrid.h"

#include <itkLinearInterpolateImageFunction.h>
#include <itkStreamingImageFilter.h>

#include <algorithm>
#include <cstddef>

namespace Corvane {

namespace {

const double MostKernelError = 0.01;
// The grid is resampled a slab at a time, for the progress.
const std::size_t MostSlabs = 64;

// Room for the kernel to reach its error bound, about four sigmas each side.
unsigned int WidestKernel(const Scan::Image& source, const VolumeGeometry::Vector& sigmas) {
    double widestInVoxels = 0.0;
    for (unsigned int axis = 0; axis < 3; ++axis) {
        widestInVoxels = std::max(widestInVoxels, sigmas[axis] / source.GetSpacing()[axis]);
    }
    return std::max(32u, static_cast<unsigned int>(8.0 * widestInVoxels) + 3);
}

// The source blurred along the axes the grid samples more coarsely: in place when it may be
// changed, else in a copy; the source itself when no axis needs it.
Scan::Image::Pointer AntiAliased(const Scan::Image::Pointer& source,
                                 const VolumeGeometry::Vector& sigmas, bool changeSource,
                                 ProgressReporter& progress) {
    const SeparableGaussian blur(*source, sigmas, MostKernelError, WidestKernel(*source, sigmas));
    if (!blur.BlursAnything()) {
        return source;
    }
    progress.Report("Smoothing", 0.0);
    Scan::Image::Pointer blurred = source;
    if (!changeSource) {
        blurred = Scan::Image::New();
        blurred->CopyInformation(source);
        blurred->SetRegions(source->GetBufferedRegion());
        blurred->Allocate();
        std::copy_n(source->GetBufferPointer(), source->GetBufferedRegion().GetNumberOfPixels(),
                    blurred->GetBufferPointer());
    }
    blur.BlurInPlace(*blurred);
    return blurred;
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
                                                 const VolumeGeometry& grid, float outsideValue,
                                                 SourceUse use) {
    const Scan::Image::Pointer smoothed =
        AntiAliased(source, ViewerGrid::AntiAliasingSigmas(GeometryOf(*source), grid),
                    use == SourceUse::Consumed, m_progress);

    using Resampler = CroppedResampleFilter<Scan::Image>;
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

    // Slabs of the grid, for the progress.
    using Slabs = itk::StreamingImageFilter<Scan::Image, Scan::Image>;
    const Slabs::Pointer slabs = Slabs::New();
    slabs->SetInput(resampler->GetOutput());
    slabs->SetNumberOfStreamDivisions(
        static_cast<unsigned int>(std::min(MostSlabs, std::max<std::size_t>(grid.size[2], 1))));
    m_progress.Watch(*slabs, "Resampling");
    slabs->Update();
    m_progress.Finish();

    const Scan::Image* output = slabs->GetOutput();
    const std::size_t count = output->GetLargestPossibleRegion().GetNumberOfPixels();
    return std::vector<float>(output->GetBufferPointer(), output->GetBufferPointer() + count);
}

} // namespace Corvane
