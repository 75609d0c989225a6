#pragma once

#include "corvane/runner/Runner.h"
#include "corvane/window/Window.h"

#include <string>

namespace Corvane {

// Joins the window framework to the viewer. Constructing it runs the program: the window's
// constructor enters the GLUT main loop and never returns.
class Application {
public:
    Application(int argc, char** argv, int x, int y, int width, int height,
                const std::string& title);
    // Shows the volume the source gives (borrowed; null for the default volume file), at the
    // size and in the view the request asks for.
    Application(int argc, char** argv, int x, int y, const std::string& title,
                IVolumeSource* volumeSource, const ViewRequest& request);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

private:
    // Declared before the window on purpose: the window reads the runner's menu and calls its Init.
    Runner m_runner;
    GlutWrapper::Window m_window;
};

} // namespace Corvane
