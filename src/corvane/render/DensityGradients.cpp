#include "corvane/render/DensityGradients.h"

#include <cstddef>
#include <vector>

namespace Corvane {

namespace {

unsigned char Biased(int difference) {
    return static_cast<unsigned char>((difference + 2 * DensityGradients::NoDifference) / 2);
}

} // namespace

DensityGradients::DensityGradients(const unsigned char* voxels, int width, int height, int depth)
    : m_texels(4 * static_cast<std::size_t>(width) * height * depth) {
    const std::size_t row = static_cast<std::size_t>(width);
    const std::size_t slice = row * static_cast<std::size_t>(height);
    // Neighbour rows beyond the volume read this row of zeros.
    const std::vector<unsigned char> zeros(row, 0);
    unsigned char* out = m_texels.data();
    for (int z = 0; z < depth; ++z) {
        for (int y = 0; y < height; ++y) {
            const unsigned char* line = voxels + z * slice + y * row;
            const unsigned char* front = y > 0 ? line - row : zeros.data();
            const unsigned char* back = y + 1 < height ? line + row : zeros.data();
            const unsigned char* above = z > 0 ? line - slice : zeros.data();
            const unsigned char* below = z + 1 < depth ? line + slice : zeros.data();
            for (int x = 0; x < width; ++x) {
                const int left = x > 0 ? line[x - 1] : 0;
                const int right = x + 1 < width ? line[x + 1] : 0;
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
