/*
 * Times the render command from outside by running it through the shell, so program start-up
 * counts as well as drawing and encoding. A run clears a scratch folder under the system's
 * temporary directory, fills it with shaders and a generated volume, runs both commands there one
 * after the other, prints their figures and deletes the folder. A command that fails ends the run
 * with an exception.
 */
#include "RenderCommandCase.h"

#include "BenchClock.h"
#include "volumes/HeadPhantom.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvane {

namespace {

const int TurntableFrames = 36;

std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// Wall-clock milliseconds of a command run by the shell in a folder; the paths are the
// benchmark's own.
double TimedMilliseconds(const std::filesystem::path& folder, const std::string& arguments) {
    // The command starts only if cd succeeds, and DISPLAY is removed from its environment, so it
    // finds no X display through that variable.
    const std::string command = "cd " + Quoted(folder) + " && env -u DISPLAY " +
                                Quoted(CORVANE_PROGRAM) + " render " + arguments;
    const BenchClock::Clock::time_point start = BenchClock::Clock::now();
    // Any non-zero status throws, so a failed command is never reported as a time. The scratch
    // folder then stays behind until the next run clears it.
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
    return BenchClock::Milliseconds(start, BenchClock::Clock::now());
}

// The default volume and the shaders in a folder of their own, as in the repository.
void PrepareDefaultVolume(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::copy(std::filesystem::path(CORVANE_SOURCE_DIR) / "glsl", folder / "glsl",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    const std::vector<unsigned char> phantom = HeadPhantom::Generate();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a command can read it.
    std::ofstream(folder / "data" / "VisMale.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(phantom.data()),
               static_cast<std::streamsize>(phantom.size()));
}

} // namespace

void RenderCommandCase::Run(const std::filesystem::path& nativeScan) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "corvane-bench-render";
    std::filesystem::remove_all(folder);
    PrepareDefaultVolume(folder);
    // The shell changes folder first, so a relative nativeScan would be looked up inside the
    // scratch folder.
    const double still = TimedMilliseconds(
        folder,
        Quoted(nativeScan) + " --window 0,255 --table 4 --size 1920x1080 --output still.png");
    std::printf("corvane render: the %s scan to a 1920 x 1080 PNG, command to file: %.0f ms "
                "(goal: under 3000)\n",
                nativeScan.filename().c_str(), still);
    const double movie = TimedMilliseconds(
        folder, "--turntable " + std::to_string(TurntableFrames) + " --output turntable.mp4");
    // Start-up and encoding are spread over the frames: 7200 ms in all prints as 200 ms per frame.
    // The file's size must be read before the folder is removed.
    std::printf("corvane render: a %d-frame turntable of the default volume at 800 x 600 to MP4: "
                "%.0f ms, %.0f ms per frame, %.0f KiB\n",
                TurntableFrames, movie, movie / TurntableFrames,
                static_cast<double>(std::filesystem::file_size(folder / "turntable.mp4")) / 1024);
    std::filesystem::remove_all(folder);
}

} // namespace Corvane
