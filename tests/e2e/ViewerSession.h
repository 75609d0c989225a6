#pragma once

#include "support/ChildProcess.h"
#include "support/Image.h"
#include "support/XScreen.h"
#include "support/XvfbServer.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Corvane::Testing {

// The real viewer binary on a private X server, started in a given working directory, watched
// through screenshots and driven with xdotool. Waits poll the screen instead of sleeping, since a
// frame on llvmpipe takes from a tenth of a second to several seconds on a busy machine.
// Failures to see what is awaited are thrown as std::runtime_error with what the screen showed.
class ViewerSession {
public:
    static constexpr int WindowWidth = 800;
    static constexpr int WindowHeight = 600;

    explicit ViewerSession(std::filesystem::path workingDirectory);
    ~ViewerSession();

    // environment: NAME=VALUE entries besides DISPLAY.
    void Start(const std::vector<std::string>& environment = {});
    // The viewer with command-line arguments.
    void StartWithArguments(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment = {});
    ChildProcess& Viewer() { return *m_viewer; }
    std::string Output() const;
    std::string ErrorOutput() const;

    // What the window shows now, row 0 at its bottom.
    Image Window() const;
    // A part of the screen, (left, top) from the top-left corner.
    Image Capture(int left, int top, int width, int height) const;
    // Polls the window (or what capture returns) until condition holds and returns that picture.
    Image WaitUntil(const std::function<bool(const Image&)>& condition,
                    const std::string& description);
    Image WaitUntil(const std::function<bool(const Image&)>& condition,
                    const std::string& description, const std::function<Image()>& capture);
    // Waits until the frame-time line has changed count times, so that at least count - 1 whole
    // frames were drawn after the call began.
    Image WaitForFrames(int count);

    // Opens the popup menu with the right button and chooses the entry with that position.
    void ChooseMenuEntry(int position);
    // Presses button (1 left, 2 middle) at from, moves once to to, releases.
    void Drag(int button, int fromX, int fromY, int toX, int toY);
    // Runs xdotool on the session's display with these arguments ("key", "Right", say).
    void Xdotool(const std::vector<std::string>& arguments);

private:
    void Launch(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment);

    std::filesystem::path m_workingDirectory;
    XvfbServer m_server;
    XScreen m_screen;
    std::unique_ptr<ChildProcess> m_viewer;
};

// Pixels of the region that differ between two pictures of the same size.
int CountDifferences(const Image& first, const Image& second, int left, int bottom, int width,
                     int height);
Image Crop(const Image& image, int left, int bottom, int width, int height);

} // namespace Corvane::Testing
