/*
 * Supplies the volumes to measure, either generated in memory or read from a file. Both ways end
 * in a voxel array handed to Volume.
 */
#include "BenchVolume.h"

#include "volumes/HeadPhantom.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Corvane {

BenchVolume BenchVolume::HeadPhantom() {
    // The qualified name is needed: inside this member function, plain HeadPhantom would find the
    // function itself.
    const std::vector<unsigned char> generated = Corvane::HeadPhantom::Generate();
    boost::shared_array<unsigned char> voxels(new unsigned char[generated.size()]);
    std::copy(generated.begin(), generated.end(), voxels.get());
    return {"phantom", Volume(voxels)};
}

std::optional<BenchVolume> BenchVolume::ReadFile(const std::string& name, const std::string& path) {
    if (!std::filesystem::exists(path)) {
        return std::nullopt;
    }
    // zlib reads a file that is not gzip-compressed as it is.
    const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(path.c_str(), "rb"), gzclose);
    if (!file) {
        throw std::runtime_error("cannot open " + path);
    }
    // Exactly this many bytes are read; anything further in the file is ignored.
    const std::size_t bytes = Volume::DefaultVoxelCount;
    boost::shared_array<unsigned char> voxels(new unsigned char[bytes]);
    std::size_t total = 0;
    while (total < bytes) {
        const int read =
            gzread(file.get(), voxels.get() + total,
                   static_cast<unsigned>(std::min<std::size_t>(bytes - total, 1u << 20)));
        // gzread gives 0 at the end of the data and -1 on an error. Either ends the loop, and the
        // check of the total below turns a short volume into an exception.
        if (read <= 0) {
            break;
        }
        total += static_cast<std::size_t>(read);
    }
    if (total != bytes) {
        throw std::runtime_error(path + " does not hold " + std::to_string(bytes) + " bytes");
    }
    return BenchVolume{name, Volume(voxels)};
}

} // namespace Corvane
