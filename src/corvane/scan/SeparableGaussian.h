#pragma once

#include "Scan.h"
#include "VolumeGeometry.h"

#include <vector>

namespace Corvane {

// ITK's discrete Gaussian blur (DiscreteGaussianImageFilter's kernels, for the same variances in
// millimetres, error and widest kernel, and its edges: beyond them the edge's own value), done in
// place, axis by axis, over whole lines in floats on two cores. ITK's filter runs every tap through
// a neighbourhood iterator in doubles and keeps two copies: for a scan beyond the renderer's limits
// it took most of half a minute and more memory than the scan.
class SeparableGaussian {
public:
    // sigmas in millimetres along the image's axes; an axis of sigma 0 is left as it is.
    SeparableGaussian(const itk::ImageBase<3>& image, const VolumeGeometry::Vector& sigmas,
                      double maximumError, unsigned int maximumKernelWidth);

    // The kernel along axis, centre in the middle: one tap for an axis left as it is.
    const std::vector<float>& Kernel(int axis) const { return m_kernels[axis]; }
    bool BlursAnything() const;
    void BlurInPlace(Scan::Image& image) const;

private:
    void BlurAlongX(float* values, const std::size_t size[3]) const;
    void BlurAlongY(float* values, const std::size_t size[3]) const;
    void BlurAlongZ(float* values, const std::size_t size[3]) const;

    std::vector<float> m_kernels[3];
};

} // namespace Corvane
