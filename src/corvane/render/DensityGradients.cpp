#include "corvane/render/DensityGradients.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Corvane {

namespace {

// The run of z whose texels are written together: a 64-byte cache line of byte texels, two of
// word texels.
const int RunLength = 16;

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

std::array<int, 3> DensityGradients::TextureSize() const {
    return {m_depth, m_width, m_height};
}

std::size_t DensityGradients::SliceBytes() const {
    const std::size_t channel = m_codes != nullptr ? sizeof(unsigned short) : 1;
    return 4 * channel * static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_depth);
}

void DensityGradients::Slices(int firstY, int count, unsigned char* texels) const {
    SlicesOf(m_voxels, NoDifference, firstY, count, texels);
}

void DensityGradients::Slices(int firstY, int count, unsigned short* texels) const {
    SlicesOf(m_codes, NoDifferenceWord, firstY, count, texels);
}

// The texels of a run of rows along x go to the texture together: the rows of a run of z are
// worked out as the volume lies, then written out x by x, each x's run of z as one piece, so that
// both the reads and the writes go through memory in order.
template <typename Code>
void DensityGradients::SlicesOf(const Code* voxels, int noDifference, int firstY, int count,
                                Code* texels) const {
    const std::ptrdiff_t row = m_width;
    const std::ptrdiff_t slice = row * m_height;
    const std::ptrdiff_t textureRow = 4 * static_cast<std::ptrdiff_t>(m_depth);
    // Neighbour rows beyond the volume read this row of zeros.
    const std::vector<Code> zeros(static_cast<std::size_t>(m_width), 0);
    std::vector<Code> rows(static_cast<std::size_t>(4 * RunLength * m_width));
    for (int y = firstY; y < firstY + count; ++y) {
        Code* const textureSlice = texels + (y - firstY) * row * textureRow;
        for (int firstZ = 0; firstZ < m_depth; firstZ += RunLength) {
            const int run = std::min(RunLength, m_depth - firstZ);
            for (int z = firstZ; z < firstZ + run; ++z) {
                const Code* line = voxels + z * slice + y * row;
                const Code* front = y >= 1 ? line - row : zeros.data();
                const Code* back = y + 1 < m_height ? line + row : zeros.data();
                const Code* above = z >= 1 ? line - slice : zeros.data();
                const Code* below = z + 1 < m_depth ? line + slice : zeros.data();
                Code* out = rows.data() + 4 * (z - firstZ) * row;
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
            for (int x = 0; x < m_width; ++x) {
                Code* out = textureSlice + x * textureRow + 4 * firstZ;
                for (int z = 0; z < run; ++z) {
                    std::copy_n(rows.data() + 4 * (z * row + x), 4, out + 4 * z);
                }
            }
        }
    }
}

} // namespace Corvane
