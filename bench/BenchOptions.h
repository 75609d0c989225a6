#pragma once

#include <string>
#include <vector>

namespace Corvane {

struct PictureSize {
    int width;
    int height;
};

// What to measure: the picture sizes, the clock positions of the sweep and the orbit angles, and
// where the CT bunny is. Parse throws std::runtime_error on an option it does not know.
struct BenchOptions {
    static BenchOptions Parse(int argc, char** argv);
    static const char* Usage();

    bool quick = false;
    // Only the native-size scan beside its resampled copy.
    bool nativeOnly = false;
    // Only corvane render, run as a user runs it.
    bool renderOnly = false;
    // Only the phantom with its front half cropped away.
    bool croppedOnly = false;
    std::string bunnyPath;
    int frames = 3;
    std::vector<PictureSize> sizes = {{400, 300}, {800, 600}, {1920, 1080}};
    std::vector<float> clockSeconds = {15.0f, 7.5f, 0.0f};
    std::vector<float> angles = {0.0f, 90.0f, 180.0f, 270.0f};
};

} // namespace Corvane
