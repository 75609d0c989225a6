#pragma once

#include <GL/glew.h>

#include <vector>

namespace Corvane::Testing {

// GL state read back for checks. Uniforms are those of the current program; an unknown uniform
// name fails the test.
class GlReadBack {
public:
    static GLint Integer(GLenum query);
    // A bound object's name, such as GL_TEXTURE_BINDING_3D's.
    static GLuint Name(GLenum query);
    static std::vector<float> Floats(GLenum query, int count);

    static GLuint CurrentProgram();
    static GLint UniformLocation(const char* name);
    static GLint UniformInt(const char* name);
    static std::vector<float> UniformFloats(const char* name, int count);
};

} // namespace Corvane::Testing
