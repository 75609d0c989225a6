// Writes greyscale pictures of a volume file in the viewer's format (128 x 256 x 256 bytes, first
// axis fastest) so that its content and orientation can be checked by eye: a few slices of each
// kind, maximum-intensity projections along the three axes and the surfaces that the default
// transfer function shows from the front, as binary PGM files. Voxels are
// twice as wide along x as along y and z in the viewer's unit cube, so x is drawn two pixels wide.

#include "corvane/volume/Volume.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

const int Width = Corvane::Volume::DefaultSize[0];
const int Height = Corvane::Volume::DefaultSize[1];
const int Depth = Corvane::Volume::DefaultSize[2];
const std::size_t VolumeBytes = Corvane::Volume::DefaultVoxelCount;

class Volume {
public:
    explicit Volume(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {}
    unsigned char At(int x, int y, int z) const {
        return m_bytes[static_cast<std::size_t>(x) + static_cast<std::size_t>(Width) * y +
                       static_cast<std::size_t>(Width) * Height * z];
    }
    const std::vector<unsigned char>& Bytes() const { return m_bytes; }

private:
    std::vector<unsigned char> m_bytes;
};

struct Image {
    int columns;
    int rows;
    std::vector<unsigned char> pixels;
};

// column and row index the picture; the function gives the grey value there.
Image Draw(int columns, int rows, const std::function<unsigned char(int, int)>& grey) {
    Image image{columns, rows,
                std::vector<unsigned char>(static_cast<std::size_t>(columns) * rows)};
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            image.pixels[static_cast<std::size_t>(row) * columns + column] = grey(column, row);
        }
    }
    return image;
}

bool WritePgm(const std::filesystem::path& path, const Image& image) {
    std::ofstream file(path, std::ios::binary);
    file << "P5\n" << image.columns << ' ' << image.rows << "\n255\n";
    file.write(reinterpret_cast<const char*>(image.pixels.data()),
               static_cast<std::streamsize>(image.pixels.size()));
    return static_cast<bool>(file);
}

std::string Numbered(const char* prefix, int index) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%03d.pgm", prefix, index);
    return name;
}

void PrintHistogram(const Volume& volume) {
    const std::array<int, 9> bandStarts = {0, 11, 51, 60, 100, 131, 206, 210, 251};
    std::array<std::size_t, 9> counts{};
    for (unsigned char density : volume.Bytes()) {
        const auto band = std::upper_bound(bandStarts.begin(), bandStarts.end(), density) - 1;
        ++counts[static_cast<std::size_t>(band - bandStarts.begin())];
    }
    std::cout << "densities (voxels per band):\n";
    for (std::size_t band = 0; band < bandStarts.size(); ++band) {
        const int last = band + 1 < bandStarts.size() ? bandStarts[band + 1] - 1 : 255;
        std::cout << "  " << bandStarts[band] << ".." << last << ": " << counts[band] << '\n';
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: corvane_volume_preview <volume file> <output directory>\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::vector<unsigned char> bytes(VolumeBytes);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(VolumeBytes));
    if (!file) {
        std::cerr << "cannot read " << VolumeBytes << " bytes from " << argv[1] << '\n';
        return 1;
    }
    const Volume volume(std::move(bytes));
    const std::filesystem::path output(argv[2]);
    std::filesystem::create_directories(output);
    bool written = true;

    // Axial slices (constant z): x across, y down the picture, so y = 0 is at the top.
    for (int z = 16; z < Depth; z += 32) {
        written &=
            WritePgm(output / Numbered("axial_z", z),
                     Draw(2 * Width, Height, [&](int c, int r) { return volume.At(c / 2, r, z); }));
    }
    // Sagittal slices (constant x): y across (y = 0 on the left), z down (slice 0 at the top).
    for (int x = 16; x < Width; x += 24) {
        written &= WritePgm(output / Numbered("sagittal_x", x),
                            Draw(Height, Depth, [&](int c, int r) { return volume.At(x, c, r); }));
    }
    // Coronal slices (constant y): as seen from y = 0, with model x running to the left.
    for (int y = 32; y < Height; y += 48) {
        written &= WritePgm(output / Numbered("coronal_y", y),
                            Draw(2 * Width, Depth,
                                 [&](int c, int r) { return volume.At(Width - 1 - c / 2, y, r); }));
    }

    // Maximum-intensity projections. "front" looks along +y from y = 0 the way the viewer's
    // first picture does (model x to the left, slice 0 at the top); "side" looks along x;
    // "top" looks down z onto slice 0.
    written &= WritePgm(output / "mip_front.pgm", Draw(2 * Width, Depth, [&](int c, int r) {
                            unsigned char peak = 0;
                            for (int y = 0; y < Height; ++y) {
                                peak = std::max(peak, volume.At(Width - 1 - c / 2, y, r));
                            }
                            return peak;
                        }));
    written &= WritePgm(output / "mip_side.pgm", Draw(Height, Depth, [&](int c, int r) {
                            unsigned char peak = 0;
                            for (int x = 0; x < Width; ++x) {
                                peak = std::max(peak, volume.At(x, c, r));
                            }
                            return peak;
                        }));
    written &= WritePgm(output / "mip_top.pgm", Draw(2 * Width, Height, [&](int c, int r) {
                            unsigned char peak = 0;
                            for (int z = 0; z < Depth; ++z) {
                                peak = std::max(peak, volume.At(c / 2, r, z));
                            }
                            return peak;
                        }));
    // What the default transfer function leaves visible from the front: the first voxel along +y
    // at or above a density, brighter the nearer it is. 51 is where the ramp starts (all of it
    // shows at the blue end of the sweep); 206 is the lowest density still visible at the red end.
    for (int threshold : {51, 206}) {
        written &= WritePgm(output / Numbered("surface_front_from_", threshold),
                            Draw(2 * Width, Depth, [&](int c, int r) {
                                for (int y = 0; y < Height; ++y) {
                                    if (volume.At(Width - 1 - c / 2, y, r) >= threshold) {
                                        return static_cast<unsigned char>(255 - y * 3 / 4);
                                    }
                                }
                                return static_cast<unsigned char>(0);
                            }));
    }
    if (!written) {
        std::cerr << "could not write every picture into " << output.string() << '\n';
        return 1;
    }
    PrintHistogram(volume);
    return 0;
}
