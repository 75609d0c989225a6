/*
 * Wraps the glGet and glGetUniform calls so that checks can use plain return values. Uniform reads
 * look up the current program and the location on each call, so the program under test must be in
 * use first.
 */
#include "support/GlReadBack.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace Corvane::Testing {

GLint GlReadBack::Integer(GLenum query) {
    GLint value = 0;
    glGetIntegerv(query, &value);
    return value;
}

GLuint GlReadBack::Name(GLenum query) {
    return static_cast<GLuint>(Integer(query));
}

// The count must cover all the values GL writes for the query, such as 16 for a matrix, since GL
// is not told the vector's size.
std::vector<float> GlReadBack::Floats(GLenum query, int count) {
    std::vector<float> values(static_cast<std::size_t>(count), 0.0f);
    glGetFloatv(query, values.data());
    return values;
}

GLuint GlReadBack::CurrentProgram() {
    return Name(GL_CURRENT_PROGRAM);
}

GLint GlReadBack::UniformLocation(const char* name) {
    const GLint location = glGetUniformLocation(CurrentProgram(), name);
    // Records the failure without stopping, so the caller still receives -1.
    EXPECT_GE(location, 0) << "no active uniform " << name;
    return location;
}

GLint GlReadBack::UniformInt(const char* name) {
    // Remains -1 when the lookup fails, because GL leaves the output untouched on an error.
    GLint value = -1;
    glGetUniformiv(CurrentProgram(), UniformLocation(name), &value);
    return value;
}

std::vector<float> GlReadBack::UniformFloats(const char* name, int count) {
    std::vector<float> values(static_cast<std::size_t>(count), 0.0f);
    glGetUniformfv(CurrentProgram(), UniformLocation(name), values.data());
    return values;
}

} // namespace Corvane::Testing
