#include "ViewerGridResampler.h"

#include "CroppedResampleFilter.h"
#include "ViewerGrid.h"

#include <itkDiscreteGaussianImageFilter.h>
#include <itkLinearInterpolateImageFunction.h>
#include <itkStreamingImageFilter.h>

#include <algorithm>
#include <cstddef>

namespace Corvane {

namespace {

// The blur keeps two copies in double of what it is asked for, four times that part's floats: for
// a whole scan, 8 GiB beside a 2 GiB one. Asked a slab at a time, it needs a slab's. Slabs cost
// little: each pass computes only its slab, padded by the kernel across it for the first pass.
const std::size_t MostSlabs = 64;

// The source blurred along the axes the grid samples more coarsely (the source itself when none
// is): a filter not yet run, which the resampling asks only for the parts it needs.
itk::ImageSource<Scan::Image>::Pointer AntiAliasing(const Scan::Image::Pointer& source,
                                                    const VolumeGeometry::Vector& sigmas) {
    if (std::all_of(sigmas.begin(), sigmas.end(), [](double sigma) { return sigma <= 0.0; })) {
        return nullptr;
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
    return blur.GetPointer();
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
    const itk::ImageSource<Scan::Image>::Pointer blur =
        AntiAliasing(source, ViewerGrid::AntiAliasingSigmas(GeometryOf(*source), grid));

    using Resampler = CroppedResampleFilter<Scan::Image>;
    const Resampler::Pointer resampler = Resampler::New();
    if (blur) {
        resampler->SetInput(blur->GetOutput());
    } else {
        resampler->SetInput(source);
    }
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

    // Slabs of the grid, each asking the blur for the slab of the scan it samples (all of it for
    // a grid oblique enough).
    using Slabs = itk::StreamingImageFilter<Scan::Image, Scan::Image>;
    const Slabs::Pointer slabs = Slabs::New();
    slabs->SetInput(resampler->GetOutput());
    slabs->SetNumberOfStreamDivisions(
        static_cast<unsigned int>(std::min(MostSlabs, std::max<std::size_t>(grid.size[2], 1))));
    m_progress.Watch(*slabs, blur ? "Smoothing and resampling" : "Resampling");
    slabs->Update();
    m_progress.Finish();

    const Scan::Image* output = slabs->GetOutput();
    const std::size_t count = output->GetLargestPossibleRegion().GetNumberOfPixels();
    return std::vector<float>(output->GetBufferPointer(), output->GetBufferPointer() + count);
}

} // namespace Corvane
