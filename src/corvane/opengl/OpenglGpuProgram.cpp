#include "corvane/opengl/OpenglGpuProgram.h"

#include "corvane/platform/TextServices.h"

#include <GL/glew.h>

#include <vector>

namespace Corvane {

namespace {

const int VertexShaderKind = 0;
const int PixelShaderKind = 1;

std::string LinkLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return std::string();
    }
    std::vector<GLchar> buffer(static_cast<std::size_t>(length), '\0');
    glGetProgramInfoLog(program, length, &length, buffer.data());
    return std::string(buffer.data());
}

} // namespace

OpenglGpuProgram::OpenglGpuProgram(const std::wstring& vertexShaderFile,
                                   const std::wstring& pixelShaderFile)
    : m_vertexShader(vertexShaderFile, VertexShaderKind),
      m_pixelShader(pixelShaderFile, PixelShaderKind),
      m_id(LinkProgram(m_vertexShader, m_pixelShader)) {}

OpenglGpuProgram::~OpenglGpuProgram() {
    glDeleteProgram(m_id);
}

void OpenglGpuProgram::SetUniform(const std::string& name, float value) {
    glUniform1f(UseAndLocate(name), value);
}

void OpenglGpuProgram::SetUniform(const std::string& name, const Vector3& value) {
    glUniform3f(UseAndLocate(name), value.x, value.y, value.z);
}

void OpenglGpuProgram::SetUniform(const std::string& name, const Matrix4& value) {
    glUniformMatrix4fv(UseAndLocate(name), 1, GL_TRUE, value.Data());
}

void OpenglGpuProgram::SetUniform(const std::string& name, int value) {
    glUniform1i(UseAndLocate(name), value);
}

void OpenglGpuProgram::SetUniform(const std::string& name, const std::array<float, 4>& value) {
    glUniform4f(UseAndLocate(name), value[0], value[1], value[2], value[3]);
}

unsigned int OpenglGpuProgram::LinkProgram(const OpenglGpuShader& vertexShader,
                                           const OpenglGpuShader& pixelShader) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader.GetId());
    glAttachShader(program, pixelShader.GetId());
    glLinkProgram(program);

    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != 0) {
        return program;
    }
    // A program that failed to link would draw nothing while looking like a success.
    const std::string log = LinkLog(program);
    glDeleteProgram(program);
    const std::wstring reason =
        log.empty() ? std::wstring(L"the driver gave no log") : ToWideStringReplacingInvalid(log);
    throw std::wstring(L"[ERROR] Linking shader program error: ") + reason;
}

int OpenglGpuProgram::UseAndLocate(const std::string& name) {
    auto found = m_locations.find(name);
    if (found == m_locations.end()) {
        found = m_locations.emplace(name, glGetUniformLocation(m_id, name.c_str())).first;
    }
    glUseProgram(m_id);
    return found->second;
}

} // namespace Corvane
