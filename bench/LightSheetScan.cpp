/*
 * Generates a volume voxel by voxel and writes it as a MetaImage header and a raw file. ValueAt
 * depends on the coordinates alone, so the same size gives the same voxels on every run, and Write
 * needs memory for just one slice.
 */
#include "LightSheetScan.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace Corvane {

namespace {

const char* const Name = "lightsheet";

// Xor-shifts and odd multipliers can each be undone, so different inputs keep different results;
// the unsigned products wrap modulo 2^32.
std::uint32_t Hash(std::uint32_t value) {
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    return value;
}

// Cells of 8 voxels with a level of their own, membranes on the faces of cells of 32, and noise
// of a few per cent.
std::uint16_t ValueAt(std::size_t x, std::size_t y, std::size_t z) {
    // Shifting by 3 gives the voxels of a cell the same number: x from 8 to 15 all become 1.
    const auto cell = static_cast<std::uint32_t>((x >> 3) * 73856093U ^ (y >> 3) * 19349663U ^
                                                 (z >> 3) * 83492791U);
    // True at 0, 32, 64 and so on along an axis, so a membrane is one voxel thick.
    const bool membrane = (x & 31) == 0 || (y & 31) == 0 || (z & 31) == 0;
    const std::uint32_t noise = Hash(static_cast<std::uint32_t>(x + 4099 * y + 16785407 * z)) & 255;
    // Cells get 2000 to 13999 and membranes 30000; with noise of at most 255 the largest value is
    // 30255, which fits 16 bits.
    const std::uint32_t level = membrane ? 30000 : 2000 + Hash(cell) % 12000;
    return static_cast<std::uint16_t>(level + noise);
}

} // namespace

std::filesystem::path LightSheetScan::Write(const std::filesystem::path& folder,
                                            const std::array<std::size_t, 3>& size) {
    // The header names its data file without a folder, so the two must stay side by side.
    const std::filesystem::path header = folder / (std::string(Name) + ".mhd");
    std::ofstream text(header);
    text << "ObjectType = Image\nNDims = 3\nBinaryData = True\nBinaryDataByteOrderMSB = False\n"
         << "CompressedData = False\nTransformMatrix = 1 0 0 0 1 0 0 0 1\nOffset = 0 0 0\n"
         << "ElementSpacing = 0.004 0.004 0.008\nDimSize = " << size[0] << ' ' << size[1] << ' '
         << size[2] << "\nElementType = MET_USHORT\nElementDataFile = " << Name << ".raw\n";
    std::ofstream data(folder / (std::string(Name) + ".raw"), std::ios::binary);
    std::vector<std::uint16_t> slice(size[0] * size[1]);
    for (std::size_t z = 0; z < size[2]; ++z) {
        std::size_t index = 0;
        for (std::size_t y = 0; y < size[1]; ++y) {
            for (std::size_t x = 0; x < size[0]; ++x) {
                slice[index++] = ValueAt(x, y, z);
            }
        }
        data.write(reinterpret_cast<const char*>(slice.data()),
                   static_cast<std::streamsize>(slice.size() * sizeof(std::uint16_t)));
    }
    // A failed stream stays failed, so one check after the loop also catches a failed open or an
    // earlier slice.
    if (!text || !data) {
        throw std::runtime_error("cannot write the synthetic scan into " + folder.string());
    }
    return header;
}

} // namespace Corvane
