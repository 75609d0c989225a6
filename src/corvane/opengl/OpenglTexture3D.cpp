/*
 * Uploads a volume of one-byte or two-byte codes into a single-channel 3D texture. The constructor
 * without a voxel size delegates to the other with 1, so there is one upload path.
 */
#include "corvane/opengl/OpenglTexture3D.h"

#include <GL/glew.h>

#include <utility>

namespace Corvane {

OpenglTexture3D::OpenglTexture3D(boost::shared_array<unsigned char> data, int width, int height,
                                 int depth)
    : OpenglTexture3D(std::move(data), width, height, depth, 1) {}

OpenglTexture3D::OpenglTexture3D(boost::shared_array<unsigned char> data, int width, int height,
                                 int depth, int bytesPerVoxel)
    : m_id(0) {
    // Any size other than 2 is read as single bytes.
    const bool words = bytesPerVoxel == 2;
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_3D, m_id);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

    // Rows of one byte per voxel are packed; the default alignment of 4 would skew every row of
    // a width that is not a multiple of 4.
    GLint previousAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL scales codes by the largest value of their type: a byte of 128 reads as 128 / 255, about
    // 0.502, but a word of 128 as 128 / 65535, about 0.002.
    glTexImage3D(GL_TEXTURE_3D, 0, words ? GL_R16 : GL_RED, width, height, depth, 0, GL_RED,
                 words ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, data.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
}

OpenglTexture3D::~OpenglTexture3D() {
    glDeleteTextures(1, &m_id);
}

} // namespace Corvane
