/*
 * Runs the viewer as a child process on its own X display, sends it input through xdotool and
 * judges its progress by screenshots. Launch ties the process to the display and to two output
 * files in the working directory, which Output and ErrorOutput read back. Every wait ends up in
 * the WaitUntil overload that takes a capture function: the shorter overload feeds it the whole
 * window, WaitForFrames only the band with the frame-time line. The input methods return when
 * xdotool has finished, not when the viewer has reacted, so a caller that needs the effect has to
 * wait for it.
 */
#include "ViewerSession.h"

#include "support/OverlayReference.h"

#include <stdexcept>
#include <thread>

namespace Corvane::Testing {

namespace {

// The limit holds for each WaitUntil call, so WaitForFrames(2), which makes two, can take about
// 240 seconds before it fails.
const std::chrono::seconds WaitTimeout(120);
// Leaves the viewer most of the two cores; its frames are what is being waited for.
const std::chrono::milliseconds PollInterval(100);
const int MenuLeft = 100;
const int MenuTop = 100;
// freeglut's menu opens with its corner at the pointer; entries are 25 pixels tall under a
// 2-pixel border.
const int MenuEntryHeight = 25;
// From the menu's top to the middle of its first entry: 2 + 25 / 2 = 14 in whole numbers.
const int MenuEntryCentre = 2 + MenuEntryHeight / 2;

} // namespace

int CountDifferences(const Image& first, const Image& second, int left, int bottom, int width,
                     int height) {
    int differences = 0;
    for (int y = bottom; y < bottom + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            const Image::Rgb& a = first.At(x, y);
            const Image::Rgb& b = second.At(x, y);
            // The comparison is exact, and a pixel counts once however many of its channels
            // differ.
            differences += (a.red != b.red || a.green != b.green || a.blue != b.blue) ? 1 : 0;
        }
    }
    return differences;
}

Image Crop(const Image& image, int left, int bottom, int width, int height) {
    Image part(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Both pictures use the same row direction, so (0, 0) of the part is (left, bottom) of
            // the source.
            part.Set(x, y, image.At(left + x, bottom + y));
        }
    }
    return part;
}

// m_screen needs the server's display name, which works because m_server is declared before it and
// so is built first.
ViewerSession::ViewerSession(std::filesystem::path workingDirectory)
    : m_workingDirectory(std::move(workingDirectory)), m_screen(m_server.DisplayName()) {}

ViewerSession::~ViewerSession() {
    // The viewer goes before the screen and the server it was started on. The member order alone
    // would give the same, m_viewer being declared last.
    m_viewer.reset();
}

void ViewerSession::Start(const std::vector<std::string>& environment) {
    Launch({}, environment);
}

void ViewerSession::StartWithArguments(const std::vector<std::string>& arguments,
                                       const std::vector<std::string>& environment) {
    Launch(arguments, environment);
}

void ViewerSession::Launch(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment) {
    ChildProcess::Options options;
    options.workingDirectory = m_workingDirectory;
    options.environment = environment;
    options.environment.push_back(m_server.DisplayVariable());
    options.outputFile = m_workingDirectory / "viewer.out";
    options.errorFile = m_workingDirectory / "viewer.err";
    std::vector<std::string> command{CORVANE_VIEWER};
    command.insert(command.end(), arguments.begin(), arguments.end());
    m_viewer = std::make_unique<ChildProcess>(command, options);
}

std::string ViewerSession::Output() const {
    return ReadFile(m_workingDirectory / "viewer.out");
}

std::string ViewerSession::ErrorOutput() const {
    return ReadFile(m_workingDirectory / "viewer.err");
}

Image ViewerSession::Window() const {
    return Capture(0, 0, WindowWidth, WindowHeight);
}

Image ViewerSession::Capture(int left, int top, int width, int height) const {
    return m_screen.Capture(left, top, width, height);
}

Image ViewerSession::WaitUntil(const std::function<bool(const Image&)>& condition,
                               const std::string& description) {
    return WaitUntil(condition, description, [this] { return Window(); });
}

Image ViewerSession::WaitUntil(const std::function<bool(const Image&)>& condition,
                               const std::string& description,
                               const std::function<Image()>& capture) {
    const auto deadline = std::chrono::steady_clock::now() + WaitTimeout;
    while (true) {
        Image window = capture();
        // The condition comes before the exit and time checks, so a picture that satisfies it
        // counts even if the viewer has just ended or the time is up, and at least one picture is
        // always examined.
        if (condition(window)) {
            return window;
        }
        // Failing here at once saves waiting out the full limit for a viewer that can no longer
        // draw, and the message carries its error output.
        if (m_viewer && m_viewer->HasExited()) {
            throw std::runtime_error("the viewer ended while waiting for " + description +
                                     "; its errors: " + ErrorOutput());
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // The name is fixed, so a later timeout replaces the picture of an earlier one.
            const std::filesystem::path picture =
                std::filesystem::path(CORVANE_TEST_OUTPUT_DIRECTORY) / "last-timed-out-wait.ppm";
            window.WritePpm(picture);
            throw std::runtime_error("timed out waiting for " + description + "; last picture in " +
                                     picture.string());
        }
        std::this_thread::sleep_for(PollInterval);
    }
}

Image ViewerSession::WaitForFrames(int count) {
    // The band's position counts from the window's bottom but Capture wants the distance from the
    // top, hence the subtraction of both the offset and the band's height.
    const int bandTop =
        WindowHeight - OverlayReference::BandBottom(0) - OverlayReference::BandHeight;
    const auto captureBand = [this, bandTop] {
        return Capture(OverlayReference::TextLeft, bandTop, OverlayReference::BandWidth,
                       OverlayReference::BandHeight);
    };
    Image band = captureBand();
    for (int change = 0; change < count; ++change) {
        // Each round compares with the picture that ended the round before, so count separate
        // changes are needed. The first may come from a frame already under way when the call
        // began.
        const Image previous = band;
        band = WaitUntil(
            [&previous](const Image& now) {
                return CountDifferences(now, previous, 0, 0, OverlayReference::BandWidth,
                                        OverlayReference::BandHeight) > 0;
            },
            "a change of the frame-time line", captureBand);
    }
    return Window();
}

// freeglut picks up the entry under the pointer only while the main loop turns, so each step
// waits for frames before the next.
void ViewerSession::ChooseMenuEntry(int position) {
    // The button stays down from here to the last step; its release over an entry is what chooses
    // it.
    Xdotool({"mousemove", std::to_string(MenuLeft), std::to_string(MenuTop), "mousedown", "3"});
    WaitForFrames(2);
    // Position 0 is the first entry. Position 3, for example, puts the pointer at x = 100 + 40 =
    // 140 and y = 100 + 14 + 3 * 25 = 189.
    Xdotool({"mousemove", std::to_string(MenuLeft + 40),
             std::to_string(MenuTop + MenuEntryCentre + MenuEntryHeight * position)});
    WaitForFrames(2);
    Xdotool({"mouseup", "3"});
}

void ViewerSession::Drag(int button, int fromX, int fromY, int toX, int toY) {
    const std::string buttonName = std::to_string(button);
    // One xdotool call carries out the whole chain in order, with no wait for frames between
    // press, move and release.
    Xdotool({"mousemove", std::to_string(fromX), std::to_string(fromY), "mousedown", buttonName,
             "mousemove", std::to_string(toX), std::to_string(toY), "mouseup", buttonName});
}

void ViewerSession::Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess::Options options;
    options.environment.push_back(m_server.DisplayVariable());
    if (ChildProcess::Run(command, options, std::chrono::seconds(30)) != 0) {
        throw std::runtime_error("xdotool failed");
    }
}

} // namespace Corvane::Testing
