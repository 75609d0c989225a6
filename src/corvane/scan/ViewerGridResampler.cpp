/*
 * Samples a scan on a given grid with linear interpolation, after blurring it where the grid is
 * coarser than the scan. Geometry is carried between ITK images and VolumeGeometry in both
 * directions, and the blur is derived from the two grids. The filters form a pipeline that
 * computes nothing when it is set up: each slab's Update pulls just the work for that slab through
 * it. Finished slabs go to a sink in order of z, and the overload returning a vector is such a
 * sink itself.
 */
#include "ViewerGridResampler.h"

#include "AntiAliasedSource.h"
#include "CroppedResampleFilter.h"
#include "ViewerGrid.h"

#include <itkLinearInterpolateImageFunction.h>

#include <algorithm>
#include <cstddef>

namespace Corvane {

namespace {

// A smaller bound would widen the kernels, and with them the margin that is blurred around each
// slab.
const double MostKernelError = 0.01;
// The grid is resampled a slab at a time, so that no more of the scan is held as floats than the
// part a slab samples. Each slab's part of the scan is blurred with a kernel's reach around it,
// which more slabs would blur again and again.
const std::size_t MostSlabs = 16;

} // namespace

ViewerGridResampler::ViewerGridResampler(ProgressReporter& progress) : m_progress(progress) {}

VolumeGeometry ViewerGridResampler::GeometryOf(const itk::ImageBase<3>& image) {
    VolumeGeometry geometry;
    const itk::ImageBase<3>::SizeType size = image.GetLargestPossibleRegion().GetSize();
    const itk::ImageBase<3>::IndexType start = image.GetLargestPossibleRegion().GetIndex();
    itk::ImageBase<3>::PointType origin;
    // A region need not start at index 0, while VolumeGeometry counts from its first voxel. The
    // origin is therefore the position of the region's first voxel, not the image's own origin.
    image.TransformIndexToPhysicalPoint(start, origin);
    for (unsigned int axis = 0; axis < 3; ++axis) {
        geometry.size[axis] = size[axis];
        geometry.spacing[axis] = image.GetSpacing()[axis];
        geometry.origin[axis] = origin[axis];
        for (unsigned int component = 0; component < 3; ++component) {
            // ITK keeps each axis's direction in a column of its matrix, VolumeGeometry in an
            // array of its own, hence the swapped indices. SetGeometry swaps them back.
            geometry.axes[axis][component] = image.GetDirection()[component][axis];
        }
    }
    return geometry;
}

SeparableGaussian ViewerGridResampler::AntiAliasingBlur(const itk::ImageBase<3>& source,
                                                        const VolumeGeometry& grid) {
    const VolumeGeometry::Vector sigmas = ViewerGrid::AntiAliasingSigmas(GeometryOf(source), grid);
    // Room for the kernel to reach its error bound, about four sigmas each side.
    double widestInVoxels = 0.0;
    for (unsigned int axis = 0; axis < 3; ++axis) {
        widestInVoxels = std::max(widestInVoxels, sigmas[axis] / source.GetSpacing()[axis]);
    }
    // One limit serves all three axes, so it follows the widest sigma counted in voxels. A sigma
    // of 10 voxels allows 8 * 10 + 3 = 83 taps, while one of 1.5 would give 15 and gets the floor
    // of 32.
    const unsigned int widestKernel =
        std::max(32u, static_cast<unsigned int>(8.0 * widestInVoxels) + 3);
    return SeparableGaussian(source, sigmas, MostKernelError, widestKernel);
}

void ViewerGridResampler::SetGeometry(itk::ImageBase<3>& image, const VolumeGeometry& geometry) {
    itk::ImageBase<3>::SizeType size;
    itk::ImageBase<3>::SpacingType spacing;
    itk::ImageBase<3>::PointType origin;
    itk::ImageBase<3>::DirectionType direction;
    for (unsigned int axis = 0; axis < 3; ++axis) {
        size[axis] = geometry.size[axis];
        spacing[axis] = geometry.spacing[axis];
        origin[axis] = geometry.origin[axis];
        for (unsigned int component = 0; component < 3; ++component) {
            direction[component][axis] = geometry.axes[axis][component];
        }
    }
    // The regions start at index 0, which fits an origin that is the first voxel's position. No
    // voxels are allocated here.
    image.SetRegions(size);
    image.SetSpacing(spacing);
    image.SetOrigin(origin);
    image.SetDirection(direction);
}

std::vector<float> ViewerGridResampler::Resample(const ScanVoxels& source,
                                                 const VolumeGeometry& grid, float outsideValue) {
    // Sized in full beforehand, because the sink writes each slab at its offset instead of
    // appending.
    std::vector<float> values(grid.size[0] * grid.size[1] * grid.size[2]);
    Resample(source, grid, outsideValue,
             [&values](const float* slab, std::size_t first, std::size_t count) {
                 std::copy_n(slab, count, values.begin() + static_cast<std::ptrdiff_t>(first));
             });
    return values;
}

void ViewerGridResampler::Resample(const ScanVoxels& source, const VolumeGeometry& grid,
                                   float outsideValue, const Sink& sink) {
    source.Visit([&](const auto& scan) { Resample(scan, grid, outsideValue, sink); });
}

template <typename Value>
void ViewerGridResampler::Resample(const ScanVoxels::ImageOf<Value>& source,
                                   const VolumeGeometry& grid, float outsideValue,
                                   const Sink& sink) {
    const SeparableGaussian blur = AntiAliasingBlur(source, grid);
    using Source = AntiAliasedSource<Value>;
    const typename Source::Pointer smoothed = Source::New();
    smoothed->SetScan(source, blur);

    using Resampler = CroppedResampleFilter<Scan::Image>;
    const Resampler::Pointer resampler = Resampler::New();
    resampler->SetInput(smoothed->GetOutput());
    resampler->SetInterpolator(itk::LinearInterpolateImageFunction<Scan::Image, double>::New());
    resampler->SetDefaultPixelValue(outsideValue);
    // Only carries the grid's size, spacing, origin and direction to the resampler; its voxels are
    // never allocated.
    const Scan::Image::Pointer gridImage = Scan::Image::New();
    SetGeometry(*gridImage, grid);
    resampler->SetOutputParametersFromImage(gridImage);

    const char* label = blur.BlursAnything() ? "Smoothing and resampling" : "Resampling";
    const std::size_t slabCount = std::min(MostSlabs, std::max<std::size_t>(grid.size[2], 1));
    Scan::Image* slab = resampler->GetOutput();
    for (std::size_t index = 0; index < slabCount; ++index) {
        m_progress.Report(label, static_cast<double>(index) / static_cast<double>(slabCount));
        // Each slab ends where the next begins, so rounding leaves neither gap nor overlap: 100
        // slices in 16 slabs start at 0, 6, 12, 18, 25 and so on. There are no more slabs than
        // slices, so none is empty on a grid that has slices.
        const std::size_t firstZ = grid.size[2] * index / slabCount;
        const std::size_t endZ = grid.size[2] * (index + 1) / slabCount;
        Scan::Image::RegionType region({{0, 0, static_cast<itk::IndexValueType>(firstZ)}},
                                       {{grid.size[0], grid.size[1], endZ - firstZ}});
        // The request has to be renewed before every Update, as it is what limits the pipeline to
        // this slab.
        slab->SetRequestedRegion(region);
        slab->Update();
        // The offset counts voxels from the grid's start: on a 128 x 256 x 256 grid the second
        // slab starts at 16 * 32768 = 524288. The pointer is to the resampler's own output, which
        // the next slab replaces, so a sink must copy what it wants to keep before returning.
        sink(slab->GetBufferPointer(), firstZ * grid.size[0] * grid.size[1],
             region.GetNumberOfPixels());
    }
    // Reached only when every slab has been delivered; an exception from the pipeline or the sink
    // leaves before it.
    m_progress.Finish();
}

} // namespace Corvane
