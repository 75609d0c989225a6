#pragma once

#include <string>

namespace Corvane {

// One compiled GLSL stage. Exists only with a successfully compiled shader: the constructor either
// stores one or throws (a pointer to constant wide text for a missing file, a std::wstring carrying
// the driver's log for a compile failure). Needs a current context with GLEW initialised.
class OpenglGpuShader {
public:
    // kind 1 makes a pixel (fragment) shader, any other value a vertex shader.
    OpenglGpuShader(const std::wstring& fileName, int kind);
    ~OpenglGpuShader();
    OpenglGpuShader(const OpenglGpuShader&) = delete;
    OpenglGpuShader& operator=(const OpenglGpuShader&) = delete;

    unsigned int GetId() const { return m_id; }

    // Throws what the constructor throws for a file it cannot open; needs no context.
    static void RequireReadable(const std::wstring& fileName);

private:
    unsigned int Compile(const std::wstring& fileName, int kind);
    // Appends "\n" + line for every line, so compiler line numbers are one above the file's.
    void ReadSourceFile(const std::wstring& fileName, std::string& source);

    unsigned int m_id;
};

} // namespace Corvane
