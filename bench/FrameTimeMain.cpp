// corvane_frame_time WIDTH HEIGHT FRAMES SCAN [scan options]: the frames of corvane render's
// start-up path in C++, timed picture by picture (the reference the Python module's Renderer is
// measured against, bench/python_bench.py). Prints the median milliseconds per frame and the time
// to the first.
#include "BenchClock.h"

#include "corvane/main/ScanVolumeSource.h"
#include "corvane/main/StillPicture.h"
#include "corvane/opengl/OpenglOffscreenContext.h"
#include "corvane/render/ShaderFiles.h"
#include "corvane/runner/SceneHandover.h"
#include "corvane/scan/ImportOptions.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

// Opens a scan in an offscreen context, draws it once at angle 0, then draws FRAMES pictures
// around a turntable and prints the median of their times. The first figure runs from before the
// context is made to the end of the first picture, so it includes the shader check and the reading
// of the scan. Exceptions on the way, from a malformed number onwards, end in a message and a
// failure status.
int main(int argc, char** argv) {
    using namespace Corvane;
    if (argc < 5) {
        std::fprintf(stderr, "usage: corvane_frame_time WIDTH HEIGHT FRAMES SCAN [scan options]\n");
        return EXIT_FAILURE;
    }
    try {
        const int width = std::stoi(argv[1]);
        const int height = std::stoi(argv[2]);
        const int frames = std::stoi(argv[3]);
        // The scan's path moves behind the options and a "--", so that a path beginning with a
        // dash is not taken for an option: "head.mha --window 0,255" becomes "--window 0,255 --
        // head.mha".
        std::vector<std::string> scanArguments(argv + 5, argv + argc);
        scanArguments.push_back("--");
        scanArguments.push_back(argv[4]);
        const BenchClock::Clock::time_point start = BenchClock::Clock::now();
        // Declared before the picture, so it is destroyed after it.
        OpenglOffscreenContext context(width, height);
        ShaderFiles::RequireReadable();
        ViewRequest request;
        request.width = width;
        request.height = height;
        auto source = std::make_unique<ScanVolumeSource>(ImportOptions::Parse(scanArguments),
                                                         SceneHandover::TextureMemoryBudget);
        StillPicture picture(source.get(), request);
        // The picture was built from a plain pointer to the source; the source is freed here, so
        // the frames are drawn without it.
        source.reset();
        picture.Draw(0.0f, false);
        const double first = BenchClock::Milliseconds(start, BenchClock::Clock::now());
        std::vector<double> times;
        for (int frame = 0; frame < frames; ++frame) {
            const BenchClock::Clock::time_point before = BenchClock::Clock::now();
            picture.Draw(StillPicture::TurntableDegrees(frame, frames), false);
            times.push_back(BenchClock::Milliseconds(before, BenchClock::Clock::now()));
        }
        std::printf("first %.1f ms, per frame %.2f ms\n", first, BenchClock::Median(times));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "corvane_frame_time: %s\n", failure.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
