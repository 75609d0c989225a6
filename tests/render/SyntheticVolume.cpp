/*
 * Fills voxel grids for render tests by evaluating a density function at voxel centres. The
 * factories pass their lambdas to the one constructor, which runs them while it builds and keeps
 * just the resulting bytes. Words walks a cube the same way but returns a bare buffer of two-byte
 * codes instead of a volume.
 */
#include "SyntheticVolume.h"

#include <algorithm>
#include <cmath>

namespace Corvane::Testing {

SyntheticVolume::SyntheticVolume(
    int width, int height, int depth,
    const std::function<unsigned char(double x, double y, double z)>& density)
    : m_width(width), m_height(height), m_depth(depth),
      m_voxels(new unsigned char[static_cast<std::size_t>(width) * height * depth]) {
    // The running index equals (k * height + j) * width + i only under this loop nesting; Voxel
    // reads by that formula.
    std::size_t index = 0;
    for (int k = 0; k < depth; ++k) {
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                m_voxels[index++] =
                    density((i + 0.5) / width, (j + 0.5) / height, (k + 0.5) / depth);
            }
        }
    }
}

boost::shared_array<unsigned char>
SyntheticVolume::Words(int size, const ValueMapping& mapping,
                       const std::function<double(double x, double y, double z)>& value) {
    const auto voxels = static_cast<std::size_t>(size) * size * size;
    // bytes keeps the start of the buffer while codes advances; each code is stored in the
    // machine's own byte order.
    boost::shared_array<unsigned char> bytes(new unsigned char[2 * voxels]);
    auto* codes = reinterpret_cast<unsigned short*>(bytes.get());
    for (int k = 0; k < size; ++k) {
        for (int j = 0; j < size; ++j) {
            for (int i = 0; i < size; ++i) {
                *codes++ = static_cast<unsigned short>(
                    mapping.CodeOf(value((i + 0.5) / size, (j + 0.5) / size, (k + 0.5) / size)));
            }
        }
    }
    return bytes;
}

SyntheticVolume SyntheticVolume::Uniform(int size, unsigned char density) {
    return SyntheticVolume(size, size, size, [density](double, double, double) { return density; });
}

SyntheticVolume SyntheticVolume::Ball(int size, double inner, double outer) {
    return SyntheticVolume(size, size, size, [inner, outer](double x, double y, double z) {
        const double radius =
            std::sqrt((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5) + (z - 0.5) * (z - 0.5));
        // inner must lie below outer, since equal radii give 0/0 at that radius. With 0.25 and
        // 0.5, a radius of 0.375 gives 0.5, and 127.5 rounds to 128.
        const double fraction = std::clamp((outer - radius) / (outer - inner), 0.0, 1.0);
        return static_cast<unsigned char>(std::lround(255.0 * fraction));
    });
}

double SyntheticVolume::BallInNoiseDensity(double x, double y, double z) {
    // Noise stays within 5 and 35 while the ball starts at 80 and reaches 250 at depth 0.15, so
    // every value fits a byte.
    const double noise = 20.0 + 15.0 * std::sin(71.0 * x + 23.0 * y) * std::cos(41.0 * z);
    const double radius =
        std::sqrt((x - 0.45) * (x - 0.45) + (y - 0.5) * (y - 0.5) + (z - 0.5) * (z - 0.5));
    if (radius < 0.3) {
        return 80.0 + 170.0 * std::min(1.0, (0.3 - radius) / 0.15);
    }
    return noise;
}

SyntheticVolume SyntheticVolume::BallInNoise(int width, int height, int depth) {
    return SyntheticVolume(width, height, depth, [](double x, double y, double z) {
        return static_cast<unsigned char>(std::lround(BallInNoiseDensity(x, y, z)));
    });
}

SyntheticVolume SyntheticVolume::SlabAcrossY(int size, double low, double high,
                                             unsigned char inside, unsigned char outside) {
    return SyntheticVolume(size, size, size, [=](double, double y, double) {
        return (y >= low && y <= high) ? inside : outside;
    });
}

unsigned char SyntheticVolume::Voxel(int i, int j, int k) const {
    if (i < 0 || j < 0 || k < 0 || i >= m_width || j >= m_height || k >= m_depth) {
        return 0;
    }
    // Widening k first keeps the whole product out of int.
    return m_voxels[(static_cast<std::size_t>(k) * m_height + j) * m_width + i];
}

} // namespace Corvane::Testing
