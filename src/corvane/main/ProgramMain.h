#pragma once

namespace Corvane {

// The program corvane as a whole: the viewer, or corvane render, from its arguments. In a library
// so that another program (the Python module's viewer) starts the same way.
class ProgramMain {
public:
    // The exit status; every error is said on standard error in one line.
    static int Run(int argc, char** argv);
};

} // namespace Corvane
