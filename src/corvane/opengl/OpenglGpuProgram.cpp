/*
 * Compiles two shaders, links them into one program and sets its uniforms by name. The constructor
 * fills a table of uniform locations right after linking, and the setters go through UseAndLocate,
 * which reads that table and makes the program current. Link failures leave as an exception
 * carrying the driver's log, so a constructed object holds a linked program.
 */
#include "corvane/opengl/OpenglGpuProgram.h"

#include "corvane/platform/TextServices.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

namespace Corvane {

namespace {

const int VertexShaderKind = 0;
const int PixelShaderKind = 1;

std::string LinkLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    // The length includes the terminating null, so 0 means that there is no log at all.
    if (length <= 0) {
        return std::string();
    }
    std::vector<GLchar> buffer(static_cast<std::size_t>(length), '\0');
    glGetProgramInfoLog(program, length, &length, buffer.data());
    return std::string(buffer.data());
}

} // namespace

// Members are initialised in the order of their declaration, so both shaders are compiled before
// LinkProgram reads their ids. If linking throws, the two shader members are destroyed on the way
// out.
OpenglGpuProgram::OpenglGpuProgram(const std::wstring& vertexShaderFile,
                                   const std::wstring& pixelShaderFile)
    : m_vertexShader(vertexShaderFile, VertexShaderKind),
      m_pixelShader(pixelShaderFile, PixelShaderKind),
      m_id(LinkProgram(m_vertexShader, m_pixelShader)) {
    LocateUniforms();
}

// Every active uniform's location, once: setting one later looks nothing up and allocates
// nothing. A name that is not active (unused, or optimised out) has none, and setting it does
// nothing, as with location -1.
void OpenglGpuProgram::LocateUniforms() {
    GLint count = 0;
    glGetProgramiv(m_id, GL_ACTIVE_UNIFORMS, &count);
    GLint longest = 0;
    glGetProgramiv(m_id, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    // At least one element, so that data() points at storage even when no uniform is active and
    // longest is 0.
    std::vector<GLchar> name(static_cast<std::size_t>(std::max(longest, 1)), '\0');
    for (GLint index = 0; index < count; ++index) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(m_id, static_cast<GLuint>(index), longest, &length, &size, &type,
                           name.data());
        const std::string uniform(name.data(), static_cast<std::size_t>(length));
        // Built-in gl_ uniforms can be listed too; their location is -1, which glUniform calls
        // ignore.
        m_locations.emplace(uniform, glGetUniformLocation(m_id, uniform.c_str()));
    }
}

OpenglGpuProgram::~OpenglGpuProgram() {
    // Runs before the shader members are destroyed. If the program is still current, GL only marks
    // it and deletes it once it is no longer in use.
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
    // The log is read before this, since it goes with the program. The throw below leaves m_id
    // unset and the destructor unrun, so the program has to be deleted here.
    glDeleteProgram(program);
    const std::wstring reason =
        log.empty() ? std::wstring(L"the driver gave no log") : ToWideStringReplacingInvalid(log);
    throw std::wstring(L"[ERROR] Linking shader program error: ") + reason;
}

int OpenglGpuProgram::UseAndLocate(const std::string& name) {
    const auto found = m_locations.find(name);
    // glUniform calls write to the current program, so it is made current before the setter's call
    // runs, even for an unknown name. It stays current afterwards.
    glUseProgram(m_id);
    return found == m_locations.end() ? -1 : found->second;
}

} // namespace Corvane
