#pragma once

#include <cstddef>

namespace Corvane {

// The density gradient at every voxel, for shading with one texture fetch. Along each axis the
// central difference v[+1] - v[-1] between the neighbouring voxels; voxels outside the volume count
// as 0, as the volume texture's zero border gives. Since the neighbours are whole voxels away,
// interpolating these differences trilinearly gives exactly the difference of the trilinearly
// interpolated densities one voxel ahead and behind. A wider stencil would blur fine relief and,
// across a boundary only a few voxels thick, bend the normals towards the axes. Stored
// biased in a byte: b = (d + 256) / 2 rounded down, so that d = 2b - 256 within one and a
// difference of 0 stays exactly 0. The density goes along in alpha, so that one fetch gives both.
class DensityGradients {
public:
    // The byte that stands for a difference of 0.
    static constexpr int NoDifference = 128;

    // Turns a decoded difference (0..1 for 0..255) along an axis of the given length into the
    // change of density over 1/64 of the cube, the scale the shading is tuned for.
    static float Scale(int voxels);

    // voxels: width x height x depth bytes, x fastest; read by Slices, so they must outlive this.
    DensityGradients(const unsigned char* voxels, int width, int height, int depth);

    // Four bytes per voxel of slices firstZ .. firstZ + count - 1 into texels, x fastest: the
    // biased differences along x, y and z, then the density. A scan at its own grid goes to the
    // texture a slab at a time, so that no copy four times its size is ever held.
    void Slices(int firstZ, int count, unsigned char* texels) const;

    // Bytes of the texels of one slice.
    std::size_t SliceBytes() const;

private:
    const unsigned char* m_voxels;
    int m_width;
    int m_height;
    int m_depth;
};

} // namespace Corvane
