#pragma once

namespace Corvane {

// Loads the OpenGL entry points of the current context through GLEW; false when they cannot be.
class OpenglEntryPoints {
public:
    static bool Load();
};

} // namespace Corvane
