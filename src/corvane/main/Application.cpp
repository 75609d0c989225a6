#include "corvane/main/Application.h"

namespace Corvane {

Application::Application(int argc, char** argv, int x, int y, int width, int height,
                         const std::string& title)
    : Application(argc, argv, x, y, width, height, title, nullptr, CropBox()) {}

Application::Application(int argc, char** argv, int x, int y, int width, int height,
                         const std::string& title, IVolumeSource* volumeSource,
                         const CropBox& cropBox)
    : m_runner(width, height, volumeSource, cropBox),
      m_window(argc, argv, x, y, width, height, title, &m_runner, m_runner.GetMenuEntries(),
               &m_runner, &m_runner, &m_runner, true) {}

} // namespace Corvane
