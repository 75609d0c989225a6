// corvane_scale_bench: a scan larger than memory from end to end. Writes a synthetic uint16 scan
// (2048 x 2048 x 1024 by default, 8 GiB), imports it to OME-Zarr, opens the store in the viewer
// within a memory budget and reads a 256^3 box at full resolution, printing the figures the
// pyramid's goals are stated in. Run under Xvfb from the build folder; see docs/scale.md.

#include "BenchClock.h"
#include "LightSheetScan.h"
#include "MeasuredProcess.h"

#include "corvane/scan/IntensityWindow.h"
#include "corvane/scan/OmeZarrStore.h"
#include "corvane/scan/ProgressReporter.h"
#include "corvane/scan/ScanVolume.h"
#include "corvane/volume/MemorySize.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Corvane::BenchClock;
using Index3 = Corvane::ZarrArray::Index3;

const std::size_t BoxSide = 256;
// How long the viewer is watched before it is given up on.
const double ViewerPatienceSeconds = 600.0;
// How long the viewer keeps running after the last figure, so that its memory settles.
const double ViewerAfterSeconds = 1.0;

struct Options {
    Index3 size = {2048, 2048, 1024};
    std::filesystem::path folder = "scale-bench-data";
    std::string memory = "2G";
    bool keep = false;
};

const char* const Usage =
    "usage: corvane_scale_bench [--size WxHxD] [--folder DIR] [--memory SIZE] [--keep]\n"
    "  --size    the synthetic scan's voxels (default 2048x2048x1024, 8 GiB of uint16)\n"
    "  --folder  where the scan and the store are written (default ./scale-bench-data),\n"
    "            removed at the end unless --keep\n"
    "  --memory  the viewer's budget (default 2G)\n";

Options Parse(int argc, char** argv) {
    Options options;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const bool hasValue = index + 1 < argc;
        if (argument == "--size" && hasValue) {
            unsigned long sizes[3] = {0, 0, 0};
            if (std::sscanf(argv[++index], "%lux%lux%lu", &sizes[0], &sizes[1], &sizes[2]) != 3 ||
                sizes[0] == 0 || sizes[1] == 0 || sizes[2] == 0) {
                throw std::runtime_error("--size wants WxHxD");
            }
            options.size = {sizes[0], sizes[1], sizes[2]};
        } else if (argument == "--folder" && hasValue) {
            options.folder = argv[++index];
        } else if (argument == "--memory" && hasValue) {
            options.memory = argv[++index];
            Corvane::MemorySize::Parse(options.memory);
        } else if (argument == "--keep") {
            options.keep = true;
        } else {
            throw std::runtime_error(std::string(Usage));
        }
    }
    return options;
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

double MebibytesIn(const std::filesystem::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            bytes += entry.file_size();
        }
    }
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

unsigned long FramesIn(const std::filesystem::path& countFile) {
    std::ifstream stream(countFile);
    unsigned long frames = 0;
    stream >> frames;
    return frames;
}

void RunViewer(const Options& options, const std::filesystem::path& store) {
    const std::filesystem::path folder = std::filesystem::absolute(options.folder);
    const std::filesystem::path countFile = folder / "frames.txt";
    const std::filesystem::path outputFile = folder / "viewer.txt";
    std::optional<double> firstPicture;
    std::optional<unsigned long> finerTakenAt;
    std::optional<double> finerPicture;
    std::optional<double> stopAt;
    const Corvane::MeasuredProcess::Outcome outcome = Corvane::MeasuredProcess::Run(
        {CORVANE_VIEWER, store.string(), "--memory", options.memory}, CORVANE_SOURCE_DIR,
        {"CORVANE_FRAME_COUNT_FILE=" + countFile.string(),
         std::string("LD_PRELOAD=") + CORVANE_FRAME_COUNTER},
        outputFile, [&](double seconds) {
            const unsigned long frames = FramesIn(countFile);
            // The first swap is the "Loading..." frame.
            if (!firstPicture && frames >= 2) {
                firstPicture = seconds;
            }
            const std::string output = ReadText(outputFile);
            const bool finerTaken = output.find("corvane: showing level") != std::string::npos;
            if (finerTaken && !finerTakenAt) {
                finerTakenAt = frames;
            }
            if (finerTakenAt && !finerPicture && frames > *finerTakenAt) {
                finerPicture = seconds;
            }
            if (!stopAt && (finerPicture || (firstPicture && output.find("corvane: no finer") !=
                                                                 std::string::npos))) {
                stopAt = seconds + ViewerAfterSeconds;
            }
            return seconds > ViewerPatienceSeconds || (stopAt && seconds > *stopAt);
        });
    std::printf("viewer --memory %s: first picture %.2f s, finest level within the budget %s, "
                "peak resident %.0f MiB (budget + 300 MiB = %.0f MiB)\n",
                options.memory.c_str(), firstPicture.value_or(-1.0),
                finerPicture ? (std::to_string(*finerPicture) + " s").c_str() : "never shown",
                outcome.peakMebibytes,
                static_cast<double>(Corvane::MemorySize::Parse(options.memory)) / (1 << 20) +
                    300.0);
    std::printf("  viewer said: %s", ReadText(outputFile).c_str());
}

void ReadBox(const std::filesystem::path& store) {
    const auto start = BenchClock::Clock::now();
    const Corvane::OmeZarrStore opened = Corvane::OmeZarrStore::Open(store);
    const Index3& size = opened.Levels().front().geometry.size;
    Corvane::ZarrArray::Box box;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        box.size[axis] = std::min(BoxSide, size[axis]);
        box.start[axis] = (size[axis] - box.size[axis]) / 2;
    }
    Corvane::Scan region = opened.Read(0, box, [](double) { return true; });
    const auto read = BenchClock::Clock::now();
    Corvane::ProgressReporter silent(false);
    Corvane::ScanVolume scanVolume(silent);
    const Corvane::Volume volume =
        scanVolume.Take(region, Corvane::IntensityWindow(0.0, 32000.0), 0.0f, {2048, 1u << 30});
    const auto made = BenchClock::Clock::now();
    std::printf("box of %zu x %zu x %zu at level 0: read %.0f ms, as the viewer's volume %.0f ms "
                "(%d x %d x %d; the viewer's crop box does not load it yet)\n",
                box.size[0], box.size[1], box.size[2], BenchClock::Milliseconds(start, read),
                BenchClock::Milliseconds(read, made), volume.Width(), volume.Height(),
                volume.Depth());
}

void Run(const Options& options) {
    std::filesystem::create_directories(options.folder);
    const std::filesystem::path folder = std::filesystem::absolute(options.folder);
    std::printf("load average %s\n", BenchClock::LoadAverage().c_str());

    auto start = BenchClock::Clock::now();
    const std::filesystem::path scan = Corvane::LightSheetScan::Write(folder, options.size);
    std::printf("synthetic %zu x %zu x %zu uint16 scan: %.0f MiB written in %.1f s\n",
                options.size[0], options.size[1], options.size[2],
                static_cast<double>(options.size[0] * options.size[1] * options.size[2] * 2) /
                    (1 << 20),
                BenchClock::Milliseconds(start, BenchClock::Clock::now()) / 1000.0);

    const std::filesystem::path store = folder / "lightsheet.ome.zarr";
    const Corvane::MeasuredProcess::Outcome import = Corvane::MeasuredProcess::Run(
        {CORVANE_IMPORT_PROGRAM, scan.string(), "--output", store.string()}, folder, {},
        folder / "import.txt", nullptr);
    if (import.exitStatus != 0) {
        throw std::runtime_error("the import failed: " + ReadText(folder / "import.txt"));
    }
    std::printf("import: %.1f s, peak resident %.0f MiB\n  %s", import.seconds,
                import.peakMebibytes, ReadText(folder / "import.txt").c_str());
    std::printf("store: %.0f MiB\n", MebibytesIn(store));

    RunViewer(options, store);
    ReadBox(store);
    if (!options.keep) {
        std::filesystem::remove_all(folder);
    }
}

} // namespace

int main(int argc, char** argv) {
    try {
        Run(Parse(argc, argv));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "corvane_scale_bench: %s\n", failure.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
