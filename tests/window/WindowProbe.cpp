// A program built on GlutWrapper::Window whose listeners print one line per event, for the tests
// to drive with xdotool:
//   init                                  after IRunner::Init (the key-repeat setting follows)
//   ignore-key-repeat <0|1>
//   frame <elapsed seconds>
//   reshape <width> <height>
//   menu <id>
//   key <code>
//   mouse <button> <state> <x> <y> <previousX> <previousY>
//   mouse-record-changed                  when a mouse event brings another record than the first
// Options choose the listeners and timing; see Options below.
#include "corvane/window/Window.h"

#include <GL/glut.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The defaults give a window with a runner but no listeners, no entries, no delays and no idle
// frames.
struct Options {
    bool idle = false;
    bool nullRunner = false;
    bool menuListener = false;
    bool mouseListener = false;
    bool keyboardListener = false;
    int initDelayMilliseconds = 0;
    int frameDelayMilliseconds = 0;
    std::vector<GlutWrapper::MenuEntry> entries;
};

// Declared apart from its definition because GCC takes the attribute only on a declaration; it has
// the compiler check the arguments against the format.
void PrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

void PrintLine(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::putchar('\n');
    // Standard output is a pipe under the tests and thus fully buffered; without the flush a line
    // would arrive late, or be lost when the program aborts.
    std::fflush(stdout);
}

void SleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Prints each callback it gets and can stretch Init and Frame by a fixed sleep, so that the tests
// can see which frame's elapsed time includes the delay.
class RecordingRunner : public GlutWrapper::IRunner {
public:
    RecordingRunner(int initDelayMilliseconds, int frameDelayMilliseconds)
        : m_initDelayMilliseconds(initDelayMilliseconds),
          m_frameDelayMilliseconds(frameDelayMilliseconds) {}

    void Init() override {
        // The sleep lies inside Init: with 800 the first frame should report at least 0.8 seconds.
        SleepMilliseconds(m_initDelayMilliseconds);
        PrintLine("init");
        // Reads the setting back from GLUT, so the line shows what is in force when Init runs; 1
        // means repeats are ignored.
        PrintLine("ignore-key-repeat %d", glutDeviceGet(GLUT_DEVICE_IGNORE_KEY_REPEAT));
    }

    void Frame(float elapsedTime) override {
        // Printed before the sleep below, so a frame's own delay can only show up in the time of
        // the next one. Six decimals let a test tell whole milliseconds from fractions.
        PrintLine("frame %.6f", static_cast<double>(elapsedTime));
        glClear(GL_COLOR_BUFFER_BIT);
        glutSwapBuffers();
        SleepMilliseconds(m_frameDelayMilliseconds);
    }

    void Reshape(int width, int height) override { PrintLine("reshape %d %d", width, height); }

private:
    int m_initDelayMilliseconds;
    int m_frameDelayMilliseconds;
};

class RecordingMenuListener : public GlutWrapper::IMenuListener {
public:
    void MenuSelected(int id) override { PrintLine("menu %d", id); }
};

// Prints every mouse event and compares the addresses of the records, not their contents, to
// notice when the window passes a different object.
class RecordingMouseListener : public GlutWrapper::IMouseListener {
public:
    void MouseEvent(const GlutWrapper::MouseState& state) override {
        if (m_firstRecord == nullptr) {
            m_firstRecord = &state;
        } else if (m_firstRecord != &state) {
            PrintLine("mouse-record-changed");
        }
        PrintLine("mouse %d %d %d %d %d %d", state.button, state.state, state.x, state.y,
                  state.previousX, state.previousY);
    }

private:
    // Null until the first event. It is only compared, never read through, so the record need not
    // outlive the call.
    const GlutWrapper::MouseState* m_firstRecord = nullptr;
};

class RecordingKeyboardListener : public GlutWrapper::IKeyboardListener {
public:
    // Printed as a number, so "a" gives "key 97".
    void KeyPressed(unsigned char key) override { PrintLine("key %d", key); }
};

// "Zoom in=3,Zoom out=11": labels and ids, in menu order; an empty text gives no entries.
std::vector<GlutWrapper::MenuEntry> ParseEntries(const std::string& text) {
    std::vector<GlutWrapper::MenuEntry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        // For "Zoom in=3,Zoom out=11" the first comma is at 9, so the first entry is characters 0
        // to 8 and start becomes 10. The second search finds none, end becomes 21 and start 22,
        // which ends the loop.
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string entry = text.substr(start, end - start);
        // The last '=' separates, so a label may hold one itself: "a=b=4" gives the label "a=b"
        // and the id 4.
        const std::size_t separator = entry.rfind('=');
        entries.emplace_back(entry.substr(0, separator), std::atoi(entry.c_str() + separator + 1));
        start = end + 1;
    }
    return entries;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int index = 1; index < argc; ++index) {
        const std::string option = argv[index];
        // An option that needs a value but comes last fails its test below and ends in the
        // unknown-option branch.
        const bool hasValue = index + 1 < argc;
        if (option == "--idle") {
            options.idle = true;
        } else if (option == "--null-runner") {
            options.nullRunner = true;
        } else if (option == "--menu-listener") {
            options.menuListener = true;
        } else if (option == "--mouse-listener") {
            options.mouseListener = true;
        } else if (option == "--keyboard-listener") {
            options.keyboardListener = true;
        } else if (option == "--init-delay-ms" && hasValue) {
            // The increment steps over the value, so the loop does not take it for an option.
            options.initDelayMilliseconds = std::atoi(argv[++index]);
        } else if (option == "--frame-delay-ms" && hasValue) {
            options.frameDelayMilliseconds = std::atoi(argv[++index]);
        } else if (option == "--entries" && hasValue) {
            options.entries = ParseEntries(argv[++index]);
        } else {
            std::fprintf(stderr, "window_probe: unknown option %s\n", option.c_str());
            // Exits before any window exists, so a mistyped option shows as a probe without an
            // "init" line.
            std::exit(2);
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    // The runner and listeners are declared before the window that gets their addresses, so they
    // are destroyed after it. All exist in each run; one that was not asked for is passed as null.
    RecordingRunner runner(options.initDelayMilliseconds, options.frameDelayMilliseconds);
    RecordingMenuListener menuListener;
    RecordingMouseListener mouseListener;
    RecordingKeyboardListener keyboardListener;
    // GLUT sees only the program name: the options above are the probe's own.
    GlutWrapper::Window window(
        1, argv, 0, 0, 320, 240, "Window probe", options.nullRunner ? nullptr : &runner,
        options.entries, options.menuListener ? &menuListener : nullptr,
        options.mouseListener ? &mouseListener : nullptr,
        options.keyboardListener ? &keyboardListener : nullptr, options.idle);
    return 0;
}
