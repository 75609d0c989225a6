#include "corvane/render/DensityGradients.h"

#include <cstddef>
#include <vector>

namespace Corvane {

namespace {

unsigned char Biased(int difference) {
    return static_cast<unsigned char>((difference + 2 * DensityGradients::NoDifference) / 2);
}

} // namespace

// A difference spans two voxels, 2 / voxels of the cube.
float DensityGradients::Scale(int voxels) {
    return static_cast<float>(voxels) / 128.0f;
}

DensityGradients::DensityGradients(const unsigned char* voxels, int width, int height, int depth)
    : m_voxels(voxels), m_width(width), m_height(height), m_depth(depth) {}

std::size_t DensityGradients::SliceBytes() const {
    return 4 * static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
}

void DensityGradients::Slices(int firstZ, int count, unsigned char* texels) const {
    const std::ptrdiff_t row = m_width;
    const std::ptrdiff_t slice = row * m_height;
    // Neighbour rows beyond the volume read this row of zeros.
    const std::vector<unsigned char> zeros(static_cast<std::size_t>(m_width), 0);
    unsigned char* out = texels;
    for (int z = firstZ; z < firstZ + count; ++z) {
        for (int y = 0; y < m_height; ++y) {
            const unsigned char* line = m_voxels + z * slice + y * row;
            const unsigned char* front = y >= 1 ? line - row : zeros.data();
            const unsigned char* back = y + 1 < m_height ? line + row : zeros.data();
            const unsigned char* above = z >= 1 ? line - slice : zeros.data();
            const unsigned char* below = z + 1 < m_depth ? line + slice : zeros.data();
            for (int x = 0; x < m_width; ++x) {
                const int left = x >= 1 ? line[x - 1] : 0;
                const int right = x + 1 < m_width ? line[x + 1] : 0;
                out[0] = Biased(right - left);
                out[1] = Biased(back[x] - front[x]);
                out[2] = Biased(below[x] - above[x]);
                out[3] = line[x];
                out += 4;
            }
        }
    }
}

} // namespace Corvane
