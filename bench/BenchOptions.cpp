/*
 * Turns the command line into a BenchOptions, starting from the defaults in the struct and
 * changing them option by option from left to right.
 */
#include "BenchOptions.h"

#include <algorithm>
#include <stdexcept>

namespace Corvane {

const char* BenchOptions::Usage() {
    return "usage: corvane_bench [--quick] [--native-only] [--render-only] [--cropped-only]\n"
           "                     [--frames N] [--bunny FILE.raw[.gz]]\n";
}

BenchOptions BenchOptions::Parse(int argc, char** argv) {
    BenchOptions options;
    options.bunnyPath = CORVANE_SOURCE_DIR "/../shared/volumes/ct_bunny.raw.gz";
    for (int index = 1; index < argc; ++index) {
        const std::string name = argv[index];
        // A value option in last place has no value to take, so it falls through to the throw
        // below and is reported as unknown.
        const bool hasValue = index + 1 < argc;
        if (name == "--quick") {
            // Replaces whatever came before it: "--frames 5 --quick" measures 1 frame, "--quick
            // --frames 5" measures 5. The clock positions stay, so a volume has 1 * 3 * 2 = 6
            // views instead of 3 * 3 * 4 = 36.
            options.quick = true;
            options.frames = 1;
            options.sizes = {{800, 600}};
            options.angles = {0.0f, 180.0f};
        } else if (name == "--native-only") {
            options.nativeOnly = true;
        } else if (name == "--render-only") {
            options.renderOnly = true;
        } else if (name == "--cropped-only") {
            options.croppedOnly = true;
        } else if (name == "--frames" && hasValue) {
            // Zero and negative counts become 1, since a median needs a frame; text without a
            // number makes stoi throw.
            options.frames = std::max(1, std::stoi(argv[++index]));
        } else if (name == "--bunny" && hasValue) {
            options.bunnyPath = argv[++index];
        } else {
            throw std::runtime_error("unknown option " + name);
        }
    }
    return options;
}

} // namespace Corvane
