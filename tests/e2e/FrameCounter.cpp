// Preloaded into the viewer by the soak run (LD_PRELOAD): counts buffer swaps, that is frames,
// and keeps the count in the file named by CORVANE_FRAME_COUNT_FILE, so that a script outside the
// process can see how many frames were drawn without changing the viewer.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

using SwapFunction = void (*)();

unsigned long long frameCount = 0;

int CountFile() {
    static const int descriptor = [] {
        const char* path = std::getenv("CORVANE_FRAME_COUNT_FILE");
        return path == nullptr ? -1 : open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }();
    return descriptor;
}

void WriteCount() {
    const int descriptor = CountFile();
    if (descriptor < 0) {
        return;
    }
    // Fixed width, so a shorter number never leaves digits of a longer one behind.
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%20llu\n", frameCount);
    if (pwrite(descriptor, text, static_cast<size_t>(length), 0) != length) {
        return;
    }
}

} // namespace

extern "C" void glutSwapBuffers() {
    static const auto realSwap =
        reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
    realSwap();
    ++frameCount;
    WriteCount();
}
