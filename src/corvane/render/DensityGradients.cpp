#include "corvane/render/DensityGradients.h"

#include <cstddef>

namespace Corvane {

namespace {

unsigned char Biased(int difference) {
    return static_cast<unsigned char>((difference + 2 * DensityGradients::NoDifference) / 2);
}

} // namespace

DensityGradients::DensityGradients(const unsigned char* voxels, int width, int height, int depth)
    : m_texels(4 * static_cast<std::size_t>(width) * height * depth) {
    const std::ptrdiff_t row = width;
    const std::ptrdiff_t slice = row * height;
    std::size_t out = 0;
    for (int z = 0; z < depth; ++z) {
        for (int y = 0; y < height; ++y) {
            const unsigned char* line = voxels + z * slice + y * row;
            for (int x = 0; x < width; ++x) {
                const unsigned char* voxel = line + x;
                const int left = x > 0 ? voxel[-1] : 0;
                const int right = x + 1 < width ? voxel[1] : 0;
                const int front = y > 0 ? voxel[-row] : 0;
                const int back = y + 1 < height ? voxel[row] : 0;
                const int above = z > 0 ? voxel[-slice] : 0;
                const int below = z + 1 < depth ? voxel[slice] : 0;
                m_texels[out++] = Biased(right - left);
                m_texels[out++] = Biased(back - front);
                m_texels[out++] = Biased(below - above);
                m_texels[out++] = *voxel;
            }
        }
    }
}

} // namespace Corvane
