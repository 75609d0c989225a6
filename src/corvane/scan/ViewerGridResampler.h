#pragma once

#include "ProgressReporter.h"
#include "Scan.h"
#include "SeparableGaussian.h"
#include "VolumeGeometry.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace Corvane {

// Samples a scan on the viewer's grid by trilinear interpolation, after a Gaussian blur along the
// source axes that the grid samples more coarsely than the source (anti-aliasing).
class ViewerGridResampler {
public:
    explicit ViewerGridResampler(ProgressReporter& progress);

    static VolumeGeometry GeometryOf(const itk::ImageBase<3>& image);
    // The other way: the image's regions, spacing, origin and axes from geometry (its buffer is
    // left to the caller).
    static void SetGeometry(itk::ImageBase<3>& image, const VolumeGeometry& geometry);

    // Takes the values at the grid's voxel centres, first axis fastest, a slab at a time:
    // sink(values, first, count) for the count voxels from the grid's voxel first on.
    using Sink = std::function<void(const float* values, std::size_t first, std::size_t count)>;

    // The blur against aliasing for sampling source on grid: along the axes the grid samples more
    // coarsely than the source.
    static SeparableGaussian AntiAliasingBlur(const itk::ImageBase<3>& source,
                                              const VolumeGeometry& grid);

    // The values at the grid's voxel centres, first axis fastest, into sink; outsideValue where
    // the grid lies beyond the scan. The source is read, not changed, and never held as floats
    // whole.
    void Resample(const ScanVoxels& source, const VolumeGeometry& grid, float outsideValue,
                  const Sink& sink);
    // The same, all of them.
    std::vector<float> Resample(const ScanVoxels& source, const VolumeGeometry& grid,
                                float outsideValue);

private:
    template <typename Value>
    void Resample(const ScanVoxels::ImageOf<Value>& source, const VolumeGeometry& grid,
                  float outsideValue, const Sink& sink);

    ProgressReporter& m_progress;
};

} // namespace Corvane
