#pragma once

#include <cstdint>

namespace Corvane {

// A 1D texture of 16-bit counts, read back as count / 65535 texel by texel: nearest filtering,
// clamped to the edge. Small enough to be re-specified every frame.
class OpenglCountTexture1D {
public:
    // counts holds width values; it is read during the call only. The texture stays bound to
    // GL_TEXTURE_1D of the unit active at construction.
    OpenglCountTexture1D(const std::uint16_t* counts, int width);
    ~OpenglCountTexture1D();
    OpenglCountTexture1D(const OpenglCountTexture1D&) = delete;
    OpenglCountTexture1D& operator=(const OpenglCountTexture1D&) = delete;

    // Binds this texture to GL_TEXTURE_1D of the active unit and replaces its whole image.
    void Update(const std::uint16_t* counts);
    unsigned int GetId() const { return m_id; }

private:
    void Upload(const std::uint16_t* counts);

    int m_width;
    unsigned int m_id;
};

} // namespace Corvane
