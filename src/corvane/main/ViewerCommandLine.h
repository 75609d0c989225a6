#pragma once

#include "corvane/scene/CropBox.h"

#include <string>
#include <vector>

namespace Corvane {

// The viewer's command line, split between GLUT and the viewer: GLUT's own options (freeglut's
// -display NAME, -geometry WxH+X+Y, -direct, -indirect, -iconic, -gldebug, -sync) go to glutInit,
// which consumes them; SCAN and the options about it keep corvane-import's words and meanings.
class ViewerCommandLine {
public:
    // Throws std::invalid_argument with a one-line text on an unknown option, a missing value, a
    // second scan or a bad --crop box. Knows the scan options' names only; their values are the
    // scan reader's business.
    static ViewerCommandLine Parse(int argc, const char* const* argv);
    // The usage and the controls, as the help panel lists them.
    static std::string Usage();

    bool showHelp = false;
    // The program's name, then GLUT's options.
    std::vector<std::string> glutArguments;
    // SCAN and the options about it; empty for the default volume file.
    std::vector<std::string> scanArguments;
    // --crop X0:X1,Y0:Y1,Z0:Z1; the whole volume without it.
    CropBox cropBox;
};

} // namespace Corvane
