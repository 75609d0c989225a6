/*
 * Builds a multi-level image store on disk from a scan that is read piece by piece. Write makes
 * the folder and every level's array first, fills level 0 from the scan, then makes each coarser
 * level by reading back the one before it, so the levels must be written finest first. OnEveryCore
 * spreads the chunk work over threads, while the step counters and the progress reporter are
 * touched by the calling thread only. The attributes go in last, once all levels are complete.
 */
#include "OmeZarrWriter.h"

#include "ImportError.h"
#include "Interruption.h"
#include "OmeZarrStore.h"
#include "StoreFile.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace Corvane {

namespace {

// Goes into the metadata beside spacings that are written unconverted, so the scan's geometry has
// to be in this unit already.
const char* const LengthUnit = "millimeter";

// Also counts the chunks of a level when given its chunk grid instead of a voxel size.
std::size_t VoxelCount(const ZarrArray::Index3& size) {
    return size[0] * size[1] * size[2];
}

// A side shorter than ChunkSide becomes the chunk's side, so short axes need no padding: a level
// of 100 x 300 x 40 gets chunks of 100 x 128 x 40.
ZarrArray::Index3 ChunkSizeFor(const ZarrArray::Index3& size) {
    ZarrArray::Index3 chunk{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        chunk[axis] = std::min(OmeZarrWriter::ChunkSide, size[axis]);
    }
    return chunk;
}

// Runs task(0) to task(count - 1) on every core; after each task of its own, the calling thread
// calls done, so that progress is reported from one thread only. The first failure, or an
// interruption seen by done, stops every thread after its current task.
void OnEveryCore(std::size_t count, const std::function<void(std::size_t)>& task,
                 const std::function<void()>& done) {
    // The threads draw their indices from this one counter, so each index goes to exactly one
    // thread and a slow task does not hold up the others.
    std::atomic<std::size_t> next{0};
    const auto work = [&](bool calling) {
        try {
            for (std::size_t index = next++; index < count; index = next++) {
                task(index);
                if (calling) {
                    done();
                }
            }
        } catch (...) {
            // Moves the counter to the end, so the other threads find no further index when they
            // come back for one; tasks already running are completed.
            next = count;
            throw;
        }
    };
    // Declared after the counter and the lambda that the helpers refer to. A future from
    // std::async waits in its destructor, so when the calling thread's own work throws, the
    // helpers have ended before those locals go away.
    std::vector<std::future<void>> helpers;
    // hardware_concurrency may return 0 when the number is unknown; the calling thread then does
    // everything alone.
    const unsigned int cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned int helper = 1; helper < cores; ++helper) {
        helpers.push_back(std::async(std::launch::async, work, false));
    }
    work(true);
    for (std::future<void>& helper : helpers) {
        // Rethrows what the helper threw. The helpers after it are then still waited for by their
        // futures' destructors, but their exceptions are dropped.
        helper.get();
    }
}

// The chunk at x index chunkX out of a row of chunks read whole, padded with zeros to the chunk's
// full size.
std::vector<float> ChunkOfRow(const float* row, const ZarrArray::Index3& rowSize,
                              const ZarrArray::Index3& chunkSize, std::size_t chunkX) {
    std::vector<float> chunk(VoxelCount(chunkSize), 0.0f);
    const std::size_t firstX = chunkX * chunkSize[0];
    // The last chunk may reach past the level: with 300 voxels along x and chunks of 128, chunk 2
    // starts at 256 and copies 44 values, leaving 84 zeros on each line.
    const std::size_t run = std::min(chunkSize[0], rowSize[0] - firstX);
    for (std::size_t z = 0; z < rowSize[2]; ++z) {
        for (std::size_t y = 0; y < rowSize[1]; ++y) {
            // The source is strided by the row's true size and the target by the chunk's full
            // size; the two differ at the level's edges.
            const float* from = row + (z * rowSize[1] + y) * rowSize[0] + firstX;
            std::copy_n(from, run,
                        chunk.begin() +
                            static_cast<std::ptrdiff_t>((z * chunkSize[1] + y) * chunkSize[0]));
        }
    }
    return chunk;
}

// The mean of each 2 x 2 x 2 block of the box's values (fewer at an odd edge, and along an axis
// the level keeps), into a chunk of the coarser level padded with zeros.
std::vector<float> Halved(const std::vector<float>& values, const ZarrArray::Index3& size,
                          const ZarrArray::Index3& factor, const ZarrArray::Index3& chunkSize) {
    std::vector<float> chunk(VoxelCount(chunkSize), 0.0f);
    ZarrArray::Index3 outSize{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Rounds up so that an odd side keeps its last voxel: 5 voxels at factor 2 give 3. This
        // has to agree with the rounding in LevelSizes, and factor 1 leaves the side as it is.
        outSize[axis] = (size[axis] + factor[axis] - 1) / factor[axis];
    }
    for (std::size_t z = 0; z < outSize[2]; ++z) {
        for (std::size_t y = 0; y < outSize[1]; ++y) {
            for (std::size_t x = 0; x < outSize[0]; ++x) {
                float sum = 0.0f;
                int count = 0;
                // The bounds tests drop voxels beyond an odd edge. The first voxel of a block is
                // inside the box for every output voxel, so count is at least 1 and the division
                // below is defined.
                for (std::size_t dz = 0; dz < factor[2] && z * factor[2] + dz < size[2]; ++dz) {
                    for (std::size_t dy = 0; dy < factor[1] && y * factor[1] + dy < size[1]; ++dy) {
                        const std::size_t line =
                            ((z * factor[2] + dz) * size[1] + y * factor[1] + dy) * size[0];
                        for (std::size_t dx = 0; dx < factor[0] && x * factor[0] + dx < size[0];
                             ++dx) {
                            sum += values[line + x * factor[0] + dx];
                            ++count;
                        }
                    }
                }
                // Divides by the number of voxels really summed, not by 8, so that edge voxels are
                // not darkened by values that do not exist.
                chunk[(z * chunkSize[1] + y) * chunkSize[0] + x] = sum / static_cast<float>(count);
            }
        }
    }
    return chunk;
}

void WriteJson(const std::filesystem::path& file, const nlohmann::json& content) {
    StoreFile::Write(file, content.dump(4) + '\n');
}

} // namespace

// Halves all three axes together until the largest side fits. A size of 600 x 500 x 1 gives 300 x
// 250 x 1 and then 150 x 125 x 1; rounding up is what keeps a side of one voxel at one instead of
// zero.
std::vector<ZarrArray::Index3> OmeZarrWriter::LevelSizes(const ZarrArray::Index3& size) {
    std::vector<ZarrArray::Index3> sizes = {size};
    while (std::max({sizes.back()[0], sizes.back()[1], sizes.back()[2]}) > LargestCoarseSide) {
        ZarrArray::Index3 next = sizes.back();
        for (std::size_t& side : next) {
            side = (side + 1) / 2;
        }
        sizes.push_back(next);
    }
    return sizes;
}

// Keeps only a reference to the reporter, which must therefore outlive the writer.
OmeZarrWriter::OmeZarrWriter(ProgressReporter& progress)
    : m_progress(progress), m_stepsDone(0), m_stepCount(0) {}

void OmeZarrWriter::Write(const StreamedScan& scan, const std::filesystem::path& folder,
                          const std::string& name) {
    std::error_code error;
    // create_directory returns false without an error when the directory is already there, which
    // is why the message has two endings. Stopping here keeps an existing store from being mixed
    // with the new one.
    if (!std::filesystem::create_directory(folder, error)) {
        throw ImportError("cannot make the folder " + folder.string() +
                          (error ? ": " + error.message() : ": it exists"));
    }
    WriteJson(folder / ".zgroup", {{"zarr_format", 2}});
    const std::vector<ZarrArray::Index3> sizes = LevelSizes(scan.Geometry().size);
    const nlohmann::json compressor = ZarrCodec::BloscZstd();
    std::vector<ZarrArray> levels;
    // The counters start again for each call, so one writer can write several stores in turn.
    m_stepsDone = 0;
    m_stepCount = 0;
    for (std::size_t level = 0; level < sizes.size(); ++level) {
        levels.push_back(ZarrArray::Create(folder / std::to_string(level), sizes[level],
                                           ChunkSizeFor(sizes[level]), scan.Type(), compressor));
        const ZarrArray::Index3 chunks = levels.back().ChunkCount();
        m_stepCount += level == 0 ? chunks[1] * chunks[2] : VoxelCount(chunks);
    }
    // Failures from the worker threads arrive here through OnEveryCore and leave as ImportError
    // with the same text. Exceptions not derived from std::runtime_error pass through unchanged.
    try {
        WriteFinestLevel(scan, levels.front());
        for (std::size_t level = 1; level < levels.size(); ++level) {
            WriteCoarserLevel(levels[level - 1], levels[level]);
        }
    } catch (const std::runtime_error& failure) {
        throw ImportError(failure.what());
    }
    // Reached only when every level has been written: a run that fails earlier leaves a folder
    // without .zattrs, the file by which OmeZarrStore::IsStore knows a store.
    WriteAttributes(scan, folder, name, levels.size());
    m_progress.Finish();
}

// Throws when an interruption was requested. Called as the done step of OnEveryCore, that
// exception also stops the helper threads.
void OmeZarrWriter::Advance() {
    Interruption::ThrowIfRequested();
    ++m_stepsDone;
    // The max guards against dividing by zero.
    m_progress.Report("Writing", static_cast<double>(m_stepsDone) /
                                     static_cast<double>(std::max<std::size_t>(m_stepCount, 1)));
}

// A row of chunks is read while the one before it is encoded.
void OmeZarrWriter::WriteFinestLevel(const StreamedScan& scan, const ZarrArray& level) {
    const ZarrArray::Index3 chunks = level.ChunkCount();
    const ZarrArray::Index3& size = level.Size();
    const ZarrArray::Index3& chunkSize = level.ChunkSize();
    // A row is a line of chunks along x. Rows are numbered with y running fastest, then z.
    const std::size_t rowCount = chunks[1] * chunks[2];
    const auto rowBox = [&](std::size_t row) {
        ZarrArray::Box box;
        // With 3 chunks of 128 along y, row 7 is chunk 1 in y and chunk 2 in z, so its box starts
        // at voxel 0, 128, 256.
        box.start = {0, row % chunks[1] * chunkSize[1], row / chunks[1] * chunkSize[2]};
        box.size = {size[0], std::min(chunkSize[1], size[1] - box.start[1]),
                    std::min(chunkSize[2], size[2] - box.start[2])};
        return box;
    };
    // Left unset: every value is read into it.
    using Row = std::unique_ptr<float[]>;
    const auto readRow = [&](std::size_t row) {
        const ZarrArray::Box box = rowBox(row);
        Row values(new float[VoxelCount(box.size)]);
        scan.Read(box, values.get());
        return values;
    };
    std::future<Row> nextRow = std::async(std::launch::async, readRow, 0);
    for (std::size_t row = 0; row < rowCount; ++row) {
        // Waits for the row being read and takes it over. The next read starts only afterwards, so
        // the scan is read by one thread at a time and at most two rows are in memory.
        const Row values = nextRow.get();
        if (row + 1 < rowCount) {
            nextRow = std::async(std::launch::async, readRow, row + 1);
        }
        const ZarrArray::Box box = rowBox(row);
        const ZarrArray::Index3 first = {0, row % chunks[1], row / chunks[1]};
        OnEveryCore(
            chunks[0],
            [&](std::size_t chunkX) {
                level.WriteChunk({chunkX, first[1], first[2]},
                                 ChunkOfRow(values.get(), box.size, chunkSize, chunkX));
            },
            [] {});
        // Once per row, after all its chunks are written, so an interruption is noticed here
        // between rows and not between chunks.
        Advance();
    }
}

void OmeZarrWriter::WriteCoarserLevel(const ZarrArray& finer, const ZarrArray& level) {
    const ZarrArray::Index3 chunks = level.ChunkCount();
    const ZarrArray::Index3& chunkSize = level.ChunkSize();
    ZarrArray::Index3 factor{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // LevelSizes shrinks every side but a side of one voxel, so equal sizes mean an axis that
        // is kept, not averaged.
        factor[axis] = finer.Size()[axis] > level.Size()[axis] ? 2 : 1;
    }
    OnEveryCore(
        VoxelCount(chunks),
        [&](std::size_t index) {
            // Splits the running index with x fastest: in a grid of 3 x 2 chunks per slice, index
            // 8 is chunk 2, 0, 1.
            const ZarrArray::Index3 chunk = {index % chunks[0], index / chunks[0] % chunks[1],
                                             index / (chunks[0] * chunks[1])};
            ZarrArray::Box box;
            for (std::size_t axis = 0; axis < 3; ++axis) {
                // The finer voxels that this chunk averages. For a side of 300 halved to 150 with
                // chunks of 128, chunk 1 starts at finer voxel 256 and takes the last 44, which
                // become 22.
                box.start[axis] = chunk[axis] * chunkSize[axis] * factor[axis];
                box.size[axis] =
                    std::min(chunkSize[axis] * factor[axis], finer.Size()[axis] - box.start[axis]);
            }
            std::vector<float> values(VoxelCount(box.size));
            const std::vector<std::string> unreadable = finer.Read(box, values.data(), nullptr, 1);
            // Has to be an error here: the averages would otherwise carry the missing region into
            // this level and all coarser ones.
            if (!unreadable.empty()) {
                throw ImportError(unreadable.front());
            }
            level.WriteChunk(chunk, Halved(values, box.size, factor, chunkSize));
        },
        [this] { Advance(); });
}

void OmeZarrWriter::WriteAttributes(const StreamedScan& scan, const std::filesystem::path& folder,
                                    const std::string& name, std::size_t levelCount) const {
    const VolumeGeometry& geometry = scan.Geometry();
    // Computed again from the same size as in Write, so the list matches the arrays already on
    // disk.
    const std::vector<ZarrArray::Index3> sizes = LevelSizes(geometry.size);
    nlohmann::json datasets = nlohmann::json::array();
    // Carried from level to level, doubling only along axes that shrank, so a single-slice axis
    // keeps its spacing throughout.
    VolumeGeometry::Vector spacing = geometry.spacing;
    for (std::size_t level = 0; level < levelCount; ++level) {
        std::vector<double> scale;
        std::vector<double> translation;
        // Counts down from 2 to 0 because sizes and spacings are held as x, y, z while the lists
        // must follow the z, y, x order of the axes below.
        for (std::size_t axis = 3; axis-- > 0;) {
            if (level > 0 && sizes[level][axis] < sizes[level - 1][axis]) {
                spacing[axis] *= 2.0;
            }
            // A spacing of 0.5 gives scale 1 and translation 0.25 at level 1, then scale 2 and
            // translation 0.75 at level 2.
            scale.push_back(spacing[axis]);
            // A coarse voxel's centre is the centre of the fine voxels it averages.
            translation.push_back(0.5 * (spacing[axis] - geometry.spacing[axis]));
        }
        datasets.push_back({{"path", std::to_string(level)},
                            {"coordinateTransformations",
                             {{{"type", "scale"}, {"scale", scale}},
                              {{"type", "translation"}, {"translation", translation}}}}});
    }
    nlohmann::json axes = nlohmann::json::array();
    for (const char* axis : {"z", "y", "x"}) {
        axes.push_back({{"name", axis}, {"type", "space"}, {"unit", LengthUnit}});
    }
    const nlohmann::json multiscale = {{"version", "0.4"},
                                       {"name", name},
                                       {"axes", axes},
                                       {"datasets", datasets},
                                       {"type", "mean of 2 x 2 x 2 voxels"}};
    WriteJson(folder / ".zattrs",
              {{"multiscales", {multiscale}},
               {"corvane", OmeZarrStore::Placement(geometry, scan.HounsfieldUnits())}});
}

} // namespace Corvane
