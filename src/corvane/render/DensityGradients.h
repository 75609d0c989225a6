#pragma once

#include <vector>

namespace Corvane {

// The density gradient at every voxel, for shading with one texture fetch. Along each axis the
// central difference over the voxel's two neighbours, v[+1] - v[-1] (voxels outside the volume
// count as 0, as the volume texture's zero border gives), stored biased in a byte: b = (d + 256) /
// 2 rounded down, so that d = 2b - 256 within one and a difference of 0 stays exactly 0. The
// density goes along in alpha, so that one fetch gives both. Interpolating these differences
// trilinearly gives a smooth normal field, where differencing the interpolated densities shows the
// kinks of trilinear interpolation at voxel boundaries.
class DensityGradients {
public:
    // The byte that stands for a difference of 0.
    static constexpr int NoDifference = 128;

    // voxels: width x height x depth bytes, x fastest.
    DensityGradients(const unsigned char* voxels, int width, int height, int depth);

    // Four bytes per voxel, x fastest: the biased differences along x, y and z, then the density.
    const std::vector<unsigned char>& Texels() const { return m_texels; }

private:
    std::vector<unsigned char> m_texels;
};

} // namespace Corvane
