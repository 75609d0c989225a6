// What large and crafted inputs cost to read: table files of many points, and a store whose
// chunk keys are nearly all missing. Prints figures; not a test.
//
//   build/bench/corvane_input_bench [FOLDER]   (FOLDER: where to write the files, default /tmp)

#include "BenchClock.h"

#include "corvane/scan/ZarrArray.h"
#include "corvane/scene/TableFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Corvane::BenchClock;
namespace fs = std::filesystem;

// Writes inputs into a folder, times the library reading them, and removes them again. Table files
// come first, at three sizes so that the growth of the time with the number of points shows, then
// a chunked array with a single chunk on disk. Only the read calls lie between the clock readings;
// writing the inputs does not count.
void WriteTable(const fs::path& file, std::size_t points) {
    std::ofstream out(file, std::ios::binary);
    out << "[{\"Name\": \"many\", \"RGBPoints\": [";
    // Four numbers a point, the first being its index: two points give "0, 0.5, 0.25, 1, 1, 0.5,
    // 0.25, 1".
    for (std::size_t point = 0; point < points; ++point) {
        out << (point == 0 ? "" : ", ") << point << ", 0.5, 0.25, 1";
    }
    out << "], \"Points\": [";
    // The second number alternates between 0 and 1, so neighbouring points always differ in it.
    for (std::size_t point = 0; point < points; ++point) {
        out << (point == 0 ? "" : ", ") << point << ", " << (point % 2) << ", 0.5, 0";
    }
    out << "]}]\n";
}

void TimeTables(const fs::path& folder) {
    for (const std::size_t points : {50000u, 200000u, 400000u}) {
        const fs::path file = folder / ("corvane-bench-table-" + std::to_string(points) + ".json");
        WriteTable(file, points);
        const auto start = BenchClock::Clock::now();
        const Corvane::PointTable table = Corvane::TableFile::Read(file);
        const double milliseconds = BenchClock::Milliseconds(start, BenchClock::Clock::now());
        std::printf("table file of %zu points (%.1f MB): %.0f ms, %zu points kept\n", points,
                    static_cast<double>(fs::file_size(file)) / 1e6, milliseconds,
                    table.Points().size());
        fs::remove(file);
    }
}

void TimeMissingChunks(const fs::path& folder) {
    const fs::path array = folder / "corvane-bench-sparse";
    // Clears what an interrupted run may have left, since a stray chunk file would change what is
    // measured.
    fs::remove_all(array);
    fs::create_directories(array);
    // Chunks of one voxel make 256 x 256 x 256 = 16,777,216 keys, the most this shape can have. In
    // Zarr a missing chunk stands for the fill value, here 3.
    std::ofstream(array / ".zarray")
        << R"({"zarr_format": 2, "shape": [256, 256, 256], "chunks": [1, 1, 1], "dtype": "|u1",
              "compressor": null, "fill_value": 3, "order": "C", "filters": null})";
    // With no compressor, a chunk of one u1 voxel is a file of exactly one byte.
    std::ofstream(array / "0.0.0", std::ios::binary).put('\x05');
    const Corvane::ZarrArray opened = Corvane::ZarrArray::Open(array);
    Corvane::ZarrArray::Box box;
    box.size = opened.Size();
    // Allocated and zeroed before the clock starts, 64 MiB of floats, so that this cost stays out
    // of the read.
    std::vector<float> values(box.size[0] * box.size[1] * box.size[2]);
    const auto start = BenchClock::Clock::now();
    const std::vector<std::string> unreadable = opened.Read(box, values.data(), nullptr);
    const double milliseconds = BenchClock::Milliseconds(start, BenchClock::Clock::now());
    std::printf("store of 16.7 M chunk keys, one chunk present: %.0f ms (%zu unreadable)\n",
                milliseconds, unreadable.size());
    fs::remove_all(array);
}

} // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    std::printf("load average %s\n", BenchClock::LoadAverage().c_str());
    TimeTables(folder);
    TimeMissingChunks(folder);
    return 0;
}
