/*
 * Uploads a block of bytes once into a new GL buffer object, as index or vertex data according to
 * kind, and deletes the buffer with its owner.
 */
#include "corvane/opengl/OpenglGpuBuffer.h"

#include <GL/glew.h>

namespace Corvane {

namespace {

const int IndexBufferKind = 1;

} // namespace

OpenglGpuBuffer::OpenglGpuBuffer(int kind, const void* data, int sizeInBytes) : m_id(0) {
    const GLenum target = (kind == IndexBufferKind) ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    glGenBuffers(1, &m_id);
    glBindBuffer(target, m_id);
    glBufferData(target, sizeInBytes, data, GL_STATIC_DRAW);
}

OpenglGpuBuffer::~OpenglGpuBuffer() {
    glDeleteBuffers(1, &m_id);
}

} // namespace Corvane
