#pragma once

#include "corvane/scene/ViewRequest.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// The command line of `corvane` (the viewer) and `corvane render` (pictures without a window), in
// one parser. GLUT's own options (freeglut's -display NAME, -geometry WxH+X+Y, -direct, -indirect,
// -iconic, -gldebug, -sync) go to the viewer's glutInit; the scan options keep corvane-import's
// words and meanings and reach its parser; the view options mean the same in both programs.
class CommandLine {
public:
    enum class Program { Viewer, Render };

    // Throws std::invalid_argument with a one-line text on an unknown option, a bad value, a
    // view file that cannot be read, or a combination that makes no sense. "--" ends the options.
    static CommandLine Parse(int argc, const char* const* argv);
    // The view options alone ("--azimuth", "30", ...), as Parse reads them, with its messages.
    static ViewRequest ParseView(const std::vector<std::string>& arguments);
    static std::string ViewerUsage();
    static std::string RenderUsage();
    CommandLine();

    Program program = Program::Viewer;
    bool showHelp = false;
    // The program's name, then GLUT's options.
    std::vector<std::string> glutArguments;
    // Where -geometry puts the window, if it says.
    int windowX = 0;
    int windowY = 0;
    // The scans named; the viewer takes one at most.
    std::vector<std::string> scans;
    // The options about the scans, in corvane-import's words.
    std::vector<std::string> scanOptions;
    ViewRequest view;
    // --memory: what the viewer may hold, textures included.
    std::size_t memoryBudget;

    // corvane render only.
    std::string output;
    std::string outputDirectory;
    bool force = false;
    bool overlay = false;
    int turntableFrames = 0;

    // One scan and its options, as corvane-import's parser takes them; empty for none.
    std::vector<std::string> ScanArguments(std::size_t scan) const;
};

} // namespace Corvane
