/*
 * Makes the runner first and then the window, which gets that same runner for several of its
 * parameters. The second constructor takes the size from the request, so that runner and window
 * agree on it.
 */
#include "corvane/main/Application.h"

namespace Corvane {

Application::Application(int argc, char** argv, int x, int y, int width, int height,
                         const std::string& title)
    : m_runner(width, height),
      m_window(argc, argv, x, y, width, height, title, &m_runner, m_runner.GetMenuEntries(),
               &m_runner, &m_runner, &m_runner, true) {}

Application::Application(int argc, char** argv, int x, int y, const std::string& title,
                         IVolumeSource* volumeSource, const ViewRequest& request)
    : m_runner(request.Width(), request.Height(), volumeSource, request),
      m_window(argc, argv, x, y, request.Width(), request.Height(), title, &m_runner,
               m_runner.GetMenuEntries(), &m_runner, &m_runner, &m_runner, true) {}

} // namespace Corvane
