/*
 * Owns one 3D texture from construction to destruction; its image is specified once. Both ends of
 * its life need the OpenGL context current.
 */
#include "corvane/opengl/OpenglBlockTexture3D.h"

#include <GL/glew.h>

namespace Corvane {

OpenglBlockTexture3D::OpenglBlockTexture3D(const std::vector<unsigned char>& texels, int width,
                                           int height, int depth)
    : m_id(0) {
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_3D, m_id);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The default minifying filter expects mipmaps; with only level 0 supplied, the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Four-byte texels keep rows packed under OpenGL's default unpack alignment of 4.
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, width, height, depth, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
}

OpenglBlockTexture3D::~OpenglBlockTexture3D() {
    glDeleteTextures(1, &m_id);
}

} // namespace Corvane
