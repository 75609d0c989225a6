#pragma once

namespace Corvane {

// A buffer object filled once with static data. It stays bound to its target after construction.
class OpenglGpuBuffer {
public:
    // kind 1 makes an index buffer (GL_ELEMENT_ARRAY_BUFFER), any other value a vertex buffer
    // (GL_ARRAY_BUFFER). GL copies the bytes; the caller's memory is not kept.
    OpenglGpuBuffer(int kind, const void* data, int sizeInBytes);
    ~OpenglGpuBuffer();
    OpenglGpuBuffer(const OpenglGpuBuffer&) = delete;
    OpenglGpuBuffer& operator=(const OpenglGpuBuffer&) = delete;

    unsigned int GetId() const { return m_id; }

private:
    unsigned int m_id;
};

} // namespace Corvane
