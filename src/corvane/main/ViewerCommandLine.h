#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Corvane {

// The viewer's command line, split between GLUT and the viewer: GLUT's own options (freeglut's
// -display NAME, -geometry WxH+X+Y, -direct, -indirect, -iconic, -gldebug, -sync) go to glutInit,
// which consumes them; SCAN and the options about it keep corvane-import's words and meanings.
class ViewerCommandLine {
public:
    // Throws std::invalid_argument with a one-line text on an unknown option, a missing value or a
    // second scan. Knows the options' names only; their values are the scan reader's business.
    static ViewerCommandLine Parse(int argc, const char* const* argv);
    // The usage and the controls, as the help panel lists them.
    static std::string Usage();

    ViewerCommandLine();

    bool showHelp = false;
    // The program's name, then GLUT's options.
    std::vector<std::string> glutArguments;
    // SCAN and the options about it; empty for the default volume file.
    std::vector<std::string> scanArguments;
    // --memory: what the viewer may hold, textures included.
    std::size_t memoryBudget;
};

} // namespace Corvane
