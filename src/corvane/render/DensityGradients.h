#pragma once

#include <array>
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
// Codes of 16 bits give words the same way: w = (d + 65536) / 2, from the full-precision values.
//
// The texels are laid out with the volume's z axis fastest, then x, then y: the texture's
// coordinate (z, x, y) holds voxel (x, y, z). The model matrix turns z upright, so the rays of
// views about the vertical axis never run along the texture's rows. Measured with llvmpipe on a
// 512 x 512 x 400 scan: with x fastest, 16-bit texels cost the views along x 1.15-1.2 times what
// bytes did, and the views along y 1.05; with z fastest, every view 1.04-1.08 times. The views
// from above and below, along z, now pay 1.1-1.18 instead.
class DensityGradients {
public:
    // The byte that stands for a difference of 0, and the word.
    static constexpr int NoDifference = 128;
    static constexpr int NoDifferenceWord = 32768;

    // Turns a decoded difference (0..1 for 0..255) along an axis of the given length into the
    // change of density over 1/64 of the cube, the scale the shading is tuned for.
    static float Scale(int voxels);

    // voxels: width x height x depth bytes, x fastest; read by Slices, so they must outlive this.
    DensityGradients(const unsigned char* voxels, int width, int height, int depth);
    // codes: width x height x depth words; Slices then takes words.
    DensityGradients(const unsigned short* codes, int width, int height, int depth);

    // The texture's size along its three axes: depth, width, height.
    std::array<int, 3> TextureSize() const;

    // Four bytes per voxel of the texture's slices firstY .. firstY + count - 1 (the volume's rows
    // of those y) into texels, z fastest, then x: the biased differences along x, y and z, then the
    // density. A scan at its own grid goes to the texture a slab at a time, so that no copy four
    // times its size is ever held.
    void Slices(int firstY, int count, unsigned char* texels) const;
    void Slices(int firstY, int count, unsigned short* texels) const;

    // Bytes of the texels of one of the texture's slices.
    std::size_t SliceBytes() const;

private:
    template <typename Code>
    void SlicesOf(const Code* voxels, int noDifference, int firstY, int count, Code* texels) const;

    const unsigned char* m_voxels;
    const unsigned short* m_codes;
    int m_width;
    int m_height;
    int m_depth;
};

} // namespace Corvane
