// corvane_scale_bench: a scan larger than memory from end to end. Writes a synthetic uint16 scan
// (2048 x 2048 x 1024 by default, 8 GiB), imports it to OME-Zarr, opens the store in the viewer
// within a memory budget, then again with a crop box of 256^3 voxels of the finest level,
// printing the figures the pyramid's goals are stated in. Run under Xvfb from the build folder; see
// docs/scale.md.

#include "BenchClock.h"
#include "LightSheetScan.h"
#include "MeasuredProcess.h"

#include "corvane/scan/OmeZarrStore.h"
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
// What the program itself may take beyond the budget: code, libraries, GL driver, buffers.
const double ProgramMebibytes = 150.0;

double AllowedMebibytes(const std::string& memory) {
    return static_cast<double>(Corvane::MemorySize::Parse(memory)) / (1 << 20) + ProgramMebibytes;
}

struct Options {
    Index3 size = {2048, 2048, 1024};
    std::filesystem::path folder = "scale-bench-data";
    std::string memory = "2G";
    bool keep = false;
    // A store written by an earlier run: the scan and the import are skipped.
    std::optional<std::filesystem::path> store;
};

const char* const Usage =
    "usage: corvane_scale_bench [--size WxHxD] [--folder DIR] [--memory SIZE] [--keep]\n"
    "                           [--store NAME.ome.zarr]\n"
    "  --size    the synthetic scan's voxels (default 2048x2048x1024, 8 GiB of uint16)\n"
    "  --folder  where the scan and the store are written (default ./scale-bench-data),\n"
    "            removed at the end unless --keep\n"
    "  --memory  the viewer's budget (default 2G)\n"
    "  --store   a store kept by an earlier run (--keep): only the viewer is timed\n";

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
        } else if (argument == "--store" && hasValue) {
            options.store = std::filesystem::absolute(argv[++index]);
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

struct ViewerTimes {
    std::optional<double> firstPicture;
    // The first picture after the viewer said the awaited line.
    std::optional<double> awaitedPicture;
    double peakMebibytes = 0.0;
    std::string output;
};

// The viewer from outside, through the frame counter the soak run uses: the first picture is the
// second buffer swap (the first is "Loading..."); it is stopped a little after the awaited line's
// picture, or, when nothingFinerEnds, after the line saying no finer level fits.
ViewerTimes WatchViewer(const Options& options, const std::vector<std::string>& arguments,
                        const std::string& awaitedLine, bool nothingFinerEnds) {
    const std::filesystem::path folder = std::filesystem::absolute(options.folder);
    const std::filesystem::path countFile = folder / "frames.txt";
    const std::filesystem::path outputFile = folder / "viewer.txt";
    // What an earlier run left would read as this run's.
    std::filesystem::remove(countFile);
    std::filesystem::remove(outputFile);
    ViewerTimes times;
    std::optional<unsigned long> awaitedAt;
    std::optional<double> stopAt;
    const Corvane::MeasuredProcess::Outcome outcome = Corvane::MeasuredProcess::Run(
        arguments, CORVANE_SOURCE_DIR,
        {"CORVANE_FRAME_COUNT_FILE=" + countFile.string(),
         std::string("LD_PRELOAD=") + CORVANE_FRAME_COUNTER},
        outputFile, [&](double seconds) {
            const unsigned long frames = FramesIn(countFile);
            if (!times.firstPicture && frames >= 2) {
                times.firstPicture = seconds;
            }
            const std::string output = ReadText(outputFile);
            if (!awaitedAt && output.find(awaitedLine) != std::string::npos) {
                awaitedAt = frames;
            }
            if (awaitedAt && !times.awaitedPicture && frames > *awaitedAt) {
                times.awaitedPicture = seconds;
            }
            const bool nothingFiner =
                nothingFinerEnds && output.find("corvane: no finer") != std::string::npos;
            if (!stopAt && (times.awaitedPicture || (times.firstPicture && nothingFiner))) {
                stopAt = seconds + ViewerAfterSeconds;
            }
            return seconds > ViewerPatienceSeconds || (stopAt && seconds > *stopAt);
        });
    times.peakMebibytes = outcome.peakMebibytes;
    times.output = ReadText(outputFile);
    return times;
}

std::string SecondsText(const std::optional<double>& seconds) {
    return seconds ? std::to_string(*seconds) + " s" : std::string("never shown");
}

void RunViewer(const Options& options, const std::filesystem::path& store) {
    const ViewerTimes times =
        WatchViewer(options, {CORVANE_VIEWER, store.string(), "--memory", options.memory},
                    "corvane: showing level", true);
    std::printf("viewer --memory %s: first picture %.2f s, finest level within the budget %s, "
                "peak resident %.0f MiB (budget + %.0f MiB = %.0f MiB)\n",
                options.memory.c_str(), times.firstPicture.value_or(-1.0),
                SecondsText(times.awaitedPicture).c_str(), times.peakMebibytes, ProgramMebibytes,
                AllowedMebibytes(options.memory));
    std::printf("  viewer said: %s", times.output.c_str());
}

// A crop box of BoxSide voxels a side of the finest level, in the middle, as fractions of the
// volume for --crop.
std::string CentredBox(const std::filesystem::path& store) {
    const Corvane::OmeZarrStore opened = Corvane::OmeZarrStore::Open(store);
    const Index3& size = opened.Levels().front().geometry.size;
    std::string crop;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double side = static_cast<double>(std::min(BoxSide, size[axis])) / size[axis];
        char fractions[64];
        std::snprintf(fractions, sizeof fractions, "%s%.6f:%.6f", axis == 0 ? "" : ",",
                      0.5 - side / 2, 0.5 + side / 2);
        crop += fractions;
    }
    return crop;
}

void ShowBox(const Options& options, const std::filesystem::path& store) {
    const std::string crop = CentredBox(store);
    const ViewerTimes times = WatchViewer(
        options, {CORVANE_VIEWER, store.string(), "--memory", options.memory, "--crop", crop},
        "corvane: showing the crop box", false);
    std::printf("viewer --memory %s --crop %s: first picture %.2f s, the box at full resolution "
                "%s from the command, peak resident %.0f MiB (allowed %.0f MiB)\n",
                options.memory.c_str(), crop.c_str(), times.firstPicture.value_or(-1.0),
                SecondsText(times.awaitedPicture).c_str(), times.peakMebibytes,
                AllowedMebibytes(options.memory));
    std::printf("  viewer said: %s", times.output.c_str());
}

// corvane render of the same box: the picture waits for the box's finest level that fits.
void RenderBox(const Options& options, const std::filesystem::path& store) {
    const std::filesystem::path folder = std::filesystem::absolute(options.folder);
    const std::filesystem::path picture = folder / "box.png";
    std::filesystem::remove(picture);
    const std::string crop = CentredBox(store);
    const Corvane::MeasuredProcess::Outcome outcome = Corvane::MeasuredProcess::Run(
        {CORVANE_VIEWER, "render", store.string(), "--memory", options.memory, "--crop", crop,
         "--output", picture.string()},
        CORVANE_SOURCE_DIR, {}, folder / "render.txt", nullptr);
    std::printf("render --memory %s --crop %s: exit %d in %.1f s, peak resident %.0f MiB "
                "(allowed %.0f MiB)\n  render said: %s",
                options.memory.c_str(), crop.c_str(), outcome.exitStatus, outcome.seconds,
                outcome.peakMebibytes, AllowedMebibytes(options.memory),
                ReadText(folder / "render.txt").c_str());
}

// Writes the synthetic scan and imports it; the store's path.
std::filesystem::path WriteStore(const Options& options, const std::filesystem::path& folder) {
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
    return store;
}

void Run(const Options& options) {
    std::filesystem::create_directories(options.folder);
    const std::filesystem::path folder = std::filesystem::absolute(options.folder);
    std::printf("load average %s\n", BenchClock::LoadAverage().c_str());
    const std::filesystem::path store =
        options.store ? *options.store : WriteStore(options, folder);
    std::printf("store: %.0f MiB\n", MebibytesIn(store));
    RunViewer(options, store);
    ShowBox(options, store);
    RenderBox(options, store);
    if (!options.keep && !options.store) {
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
