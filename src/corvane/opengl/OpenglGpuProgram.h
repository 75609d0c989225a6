#pragma once

#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"
#include "corvane/opengl/OpenglGpuShader.h"

#include <array>
#include <string>
#include <unordered_map>

namespace Corvane {

// A linked GLSL program of one vertex and one pixel shader read from files. Construction throws
// what the shaders throw, or a std::wstring with the link log when linking fails. Every setter
// looks the uniform up by name, makes this program current and sets the value; an unknown name
// changes nothing.
class OpenglGpuProgram {
public:
    OpenglGpuProgram(const std::wstring& vertexShaderFile, const std::wstring& pixelShaderFile);
    ~OpenglGpuProgram();
    OpenglGpuProgram(const OpenglGpuProgram&) = delete;
    OpenglGpuProgram& operator=(const OpenglGpuProgram&) = delete;

    unsigned int GetId() const { return m_id; }

    void SetUniform(const std::string& name, float value);
    void SetUniform(const std::string& name, const Vector3& value);
    // Row-major storage, uploaded transposed: GLSL sees the same mathematical matrix.
    void SetUniform(const std::string& name, const Matrix4& value);
    void SetUniform(const std::string& name, int value);
    void SetUniform(const std::string& name, const std::array<float, 4>& value);

private:
    unsigned int LinkProgram(const OpenglGpuShader& vertexShader,
                             const OpenglGpuShader& pixelShader);
    void LocateUniforms();
    int UseAndLocate(const std::string& name);

    OpenglGpuShader m_vertexShader;
    OpenglGpuShader m_pixelShader;
    unsigned int m_id;
    // Each active uniform's location, looked up once the program is linked.
    std::unordered_map<std::string, int> m_locations;
};

} // namespace Corvane
