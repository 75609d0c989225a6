#pragma once

#include "ProgressReporter.h"
#include "Scan.h"
#include "VolumeGeometry.h"

#include <vector>

namespace Corvane {

// Samples a scan on the viewer's grid by trilinear interpolation, after a Gaussian blur along the
// source axes that the grid samples more coarsely than the source (anti-aliasing).
class ViewerGridResampler {
public:
    explicit ViewerGridResampler(ProgressReporter& progress);

    static VolumeGeometry GeometryOf(const Scan::Image& image);

    // Whether the blur may overwrite the source's values (a scan read for this alone) or must
    // blur a copy.
    enum class SourceUse { Kept, Consumed };

    // The values at the grid's voxel centres, first axis fastest; outsideValue where the grid
    // lies beyond the scan.
    std::vector<float> Resample(const Scan::Image::Pointer& source, const VolumeGeometry& grid,
                                float outsideValue, SourceUse use);

private:
    ProgressReporter& m_progress;
};

} // namespace Corvane
