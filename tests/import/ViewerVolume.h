#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <vector>

namespace Corvane::Testing {

// A volume file in the viewer's format, read back for measuring where things landed.
class ViewerVolume {
public:
    using Point = std::array<double, 3>;

    explicit ViewerVolume(const std::filesystem::path& file);

    const std::vector<unsigned char>& Bytes() const { return m_bytes; }
    unsigned char At(std::size_t x, std::size_t y, std::size_t z) const;
    // Centre of mass of the bytes above floor, each weighing by how far it is above.
    Point CentroidAbove(unsigned char floor) const;
    // How many slices across the axis hold at least one byte of value or more.
    std::size_t ExtentAtLeast(std::size_t axis, unsigned char value) const;

private:
    std::vector<unsigned char> m_bytes;
};

} // namespace Corvane::Testing
