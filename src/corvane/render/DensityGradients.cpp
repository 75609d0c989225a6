#include "corvane/render/DensityGradients.h"

#include <cstddef>
#include <vector>

namespace Corvane {

namespace {

template <typename Code> Code Biased(int difference, int noDifference) {
    return static_cast<Code>((difference + 2 * noDifference) / 2);
}

} // namespace

// A difference spans two voxels, 2 / voxels of the cube.
float DensityGradients::Scale(int voxels) {
    return static_cast<float>(voxels) / 128.0f;
}

DensityGradients::DensityGradients(const unsigned char* voxels, int width, int height, int depth)
    : m_voxels(voxels), m_codes(nullptr), m_width(width), m_height(height), m_depth(depth) {}

DensityGradients::DensityGradients(const unsigned short* codes, int width, int height, int depth)
    : m_voxels(nullptr), m_codes(codes), m_width(width), m_height(height), m_depth(depth) {}

std::size_t DensityGradients::SliceBytes() const {
    const std::size_t channel = m_codes != nullptr ? sizeof(unsigned short) : 1;
    return 4 * channel * static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
}

void DensityGradients::Slices(int firstZ, int count, unsigned char* texels) const {
    SlicesOf(m_voxels, NoDifference, firstZ, count, texels);
}

void DensityGradients::Slices(int firstZ, int count, unsigned short* texels) const {
    SlicesOf(m_codes, NoDifferenceWord, firstZ, count, texels);
}

template <typename Code>
void DensityGradients::SlicesOf(const Code* voxels, int noDifference, int firstZ, int count,
                                Code* texels) const {
    const std::ptrdiff_t row = m_width;
    const std::ptrdiff_t slice = row * m_height;
    // Neighbour rows beyond the volume read this row of zeros.
    const std::vector<Code> zeros(static_cast<std::size_t>(m_width), 0);
    Code* out = texels;
    for (int z = firstZ; z < firstZ + count; ++z) {
        for (int y = 0; y < m_height; ++y) {
            const Code* line = voxels + z * slice + y * row;
            const Code* front = y >= 1 ? line - row : zeros.data();
            const Code* back = y + 1 < m_height ? line + row : zeros.data();
            const Code* above = z >= 1 ? line - slice : zeros.data();
            const Code* below = z + 1 < m_depth ? line + slice : zeros.data();
            for (int x = 0; x < m_width; ++x) {
                const int left = x >= 1 ? line[x - 1] : 0;
                const int right = x + 1 < m_width ? line[x + 1] : 0;
                out[0] = Biased<Code>(right - left, noDifference);
                out[1] = Biased<Code>(back[x] - front[x], noDifference);
                out[2] = Biased<Code>(below[x] - above[x], noDifference);
                out[3] = line[x];
                out += 4;
            }
        }
    }
}

} // namespace Corvane
