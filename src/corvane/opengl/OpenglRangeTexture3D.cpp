/*
 * Uploads two-channel byte data into a 3D texture once and deletes the texture with its owner. The
 * pixel-store alignment, which is global to the context, is changed for the upload and then put
 * back.
 */
#include "corvane/opengl/OpenglRangeTexture3D.h"

#include <GL/glew.h>

namespace Corvane {

OpenglRangeTexture3D::OpenglRangeTexture3D(const std::vector<unsigned char>& pairs, int width,
                                           int height, int depth)
    : m_id(0) {
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_3D, m_id);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);

    // Rows of two bytes per texel are packed.
    GLint previousAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    // For a width of 3 a row has 6 bytes; with an alignment of 4 GL would step 8 bytes to the next
    // row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_LUMINANCE8_ALPHA8, width, height, depth, 0,
                 GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, pairs.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
}

OpenglRangeTexture3D::~OpenglRangeTexture3D() {
    glDeleteTextures(1, &m_id);
}

} // namespace Corvane
