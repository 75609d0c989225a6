#pragma once

#include "ProgressReporter.h"
#include "StreamedScan.h"
#include "ZarrArray.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace Corvane {

// Writes a scan as an OME-Zarr image (NGFF 0.4, Zarr v2): levels halving every axis longer than
// one voxel until the largest side is at most LargestCoarseSide, each the mean of 2 x 2 x 2 voxels
// of the one before, in chunks of ChunkSide^3 compressed with zstd through blosc, in the scan's
// own value type. The scan's spacing is each level's scale, its orientation and origin the store's
// "corvane" attribute. It streams: level 0 is read a row of chunks at a time, each coarser level
// from the one written before it, a chunk at a time, so memory stays a few rows of chunks whatever
// the scan's size. Chunks are encoded on every core.
class OmeZarrWriter {
public:
    static constexpr std::size_t ChunkSide = 128;
    static constexpr std::size_t LargestCoarseSide = 256;

    // The size of each level, finest first.
    static std::vector<ZarrArray::Index3> LevelSizes(const ZarrArray::Index3& size);

    explicit OmeZarrWriter(ProgressReporter& progress);

    // Writes the store into folder, which must not exist, naming the image name (the store's
    // own name when folder is a temporary one). Throws ImportError when it cannot.
    void Write(const StreamedScan& scan, const std::filesystem::path& folder,
               const std::string& name);

private:
    void WriteFinestLevel(const StreamedScan& scan, const ZarrArray& level);
    void WriteCoarserLevel(const ZarrArray& finer, const ZarrArray& level);
    void WriteAttributes(const StreamedScan& scan, const std::filesystem::path& folder,
                         const std::string& name, std::size_t levelCount) const;
    void Advance();

    ProgressReporter& m_progress;
    std::size_t m_stepsDone;
    std::size_t m_stepCount;
};

} // namespace Corvane
