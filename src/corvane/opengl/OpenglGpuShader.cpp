/*
 * Turns a GLSL source file into a compiled shader object. Compile reads the file first, so a
 * missing file throws before any GL object exists, then hands the text to the driver and checks
 * the result. RequireReadable makes the same check on the same located path without touching GL,
 * so it can run before a context is there.
 */
#include "corvane/opengl/OpenglGpuShader.h"

#include "corvane/platform/FilePath.h"
#include "corvane/platform/ResourceFile.h"
#include "corvane/platform/TextServices.h"

#include <GL/glew.h>

#include <fstream>
#include <vector>

namespace Corvane {

namespace {

const int PixelShaderKind = 1;
const wchar_t* const MissingFileMessage =
    L"[ERROR] Shader file couldn't be loaded. Method ReadSourceFile";

std::string CompileLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return std::string();
    }
    std::vector<GLchar> buffer(static_cast<std::size_t>(length), '\0');
    glGetShaderInfoLog(shader, length, &length, buffer.data());
    return std::string(buffer.data());
}

} // namespace

OpenglGpuShader::OpenglGpuShader(const std::wstring& fileName, int kind)
    : m_id(Compile(fileName, kind)) {}

OpenglGpuShader::~OpenglGpuShader() {
    glDeleteShader(m_id);
}

unsigned int OpenglGpuShader::Compile(const std::wstring& fileName, int kind) {
    std::string source;
    ReadSourceFile(fileName, source);

    const GLenum type = (kind == PixelShaderKind) ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER;
    const GLuint shader = glCreateShader(type);
    const GLchar* text = source.c_str();
    // With an explicit length GL does not look for a terminating null.
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);

    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != 0) {
        return shader;
    }
    // Read before glDeleteShader, which takes the log with it. The deletion has to happen in this
    // method, because the destructor does not run when the constructor throws.
    const std::string log = CompileLog(shader);
    // The driver's log may hold any bytes (a source's Latin-1 identifier quoted back): invalid
    // ones become U+FFFD so that the compile error itself still reaches the user.
    glDeleteShader(shader);
    const std::wstring reason =
        log.empty() ? std::wstring(L"the driver gave no log") : ToWideStringReplacingInvalid(log);
    throw std::wstring(L"[ERROR] Compiling shader error: ") + reason;
}

void OpenglGpuShader::RequireReadable(const std::wstring& fileName) {
    std::ifstream file(ResourceFile::Locate(NativePath(fileName)));
    if (file.fail()) {
        // The thrown type is const wchar_t*, so a handler for std::wstring alone does not catch
        // it.
        throw MissingFileMessage;
    }
}

void OpenglGpuShader::ReadSourceFile(const std::wstring& fileName, std::string& source) {
    std::ifstream file(ResourceFile::Locate(NativePath(fileName)));
    if (file.fail()) {
        throw MissingFileMessage;
    }
    std::string line;
    while (std::getline(file, line)) {
        // A file of the lines a and b becomes "\na\nb". The leading newline is harmless to a
        // #version directive, which white space may precede; an empty file leaves source as it
        // was.
        source += "\n";
        source += line;
    }
}

} // namespace Corvane
