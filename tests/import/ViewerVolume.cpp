/*
 * Loads a whole volume file into memory and measures it by scanning every voxel. The constructor
 * accepts only a file of exactly the viewer grid's voxel count, one byte each, and the
 * measurements all read through At, which holds the one statement of the voxel order.
 */
#include "ViewerVolume.h"

#include "ViewerGrid.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace Corvane::Testing {

ViewerVolume::ViewerVolume(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // The error code overload doesn't throw, so a missing file and one of the wrong length end in
    // the same message.
    if (error || size != ViewerGrid::VoxelCount) {
        throw std::runtime_error(file.string() + " is missing or not a viewer volume");
    }
    m_bytes.resize(ViewerGrid::VoxelCount);
    std::ifstream stream(file, std::ios::binary);
    stream.read(reinterpret_cast<char*>(m_bytes.data()), static_cast<std::streamsize>(size));
}

unsigned char ViewerVolume::At(std::size_t x, std::size_t y, std::size_t z) const {
    // x runs fastest, then y, then z. Nothing checks the indices, so they must lie within the
    // grid.
    return m_bytes[x + ViewerGrid::Size[0] * (y + ViewerGrid::Size[1] * z)];
}

ViewerVolume::Point ViewerVolume::CentroidAbove(unsigned char floor) const {
    Point sum{};
    double mass = 0.0;
    for (std::size_t z = 0; z < ViewerGrid::Size[2]; ++z) {
        for (std::size_t y = 0; y < ViewerGrid::Size[1]; ++y) {
            for (std::size_t x = 0; x < ViewerGrid::Size[0]; ++x) {
                const unsigned char value = At(x, y, z);
                if (value > floor) {
                    // Counting from the floor makes faint voxels pull less: above a floor of 100,
                    // a byte of 101 weighs 1 and one of 200 weighs 100.
                    const double weight = value - floor;
                    sum[0] += weight * static_cast<double>(x);
                    sum[1] += weight * static_cast<double>(y);
                    sum[2] += weight * static_cast<double>(z);
                    mass += weight;
                }
            }
        }
    }
    // Avoids dividing by zero. A floor of 255 always ends here.
    if (mass == 0.0) {
        throw std::runtime_error("no byte above " + std::to_string(floor));
    }
    return {sum[0] / mass, sum[1] / mass, sum[2] / mass};
}

std::size_t ViewerVolume::ExtentAtLeast(std::size_t axis, unsigned char value) const {
    // One flag per slice, so a slice counts once however many of its voxels qualify, and gaps
    // between slices are not counted.
    std::vector<bool> holds(ViewerGrid::Size[axis], false);
    for (std::size_t z = 0; z < ViewerGrid::Size[2]; ++z) {
        for (std::size_t y = 0; y < ViewerGrid::Size[1]; ++y) {
            for (std::size_t x = 0; x < ViewerGrid::Size[0]; ++x) {
                if (At(x, y, z) >= value) {
                    const std::size_t index[3] = {x, y, z};
                    holds[index[axis]] = true;
                }
            }
        }
    }
    std::size_t count = 0;
    for (bool held : holds) {
        count += held ? 1 : 0;
    }
    return count;
}

} // namespace Corvane::Testing
