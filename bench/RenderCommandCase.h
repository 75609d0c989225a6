#pragma once

#include <filesystem>

namespace Corvane {

// corvane render as a user runs it, timed from the command to the file: the 512 x 512 x 400 scan
// to a 1920 x 1080 PNG, and a 36-frame turntable of the default volume to an MP4, per frame.
class RenderCommandCase {
public:
    // nativeScan: the native-size scan NativeScanCase writes.
    static void Run(const std::filesystem::path& nativeScan);
};

} // namespace Corvane
