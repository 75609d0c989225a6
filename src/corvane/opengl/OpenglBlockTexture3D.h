#pragma once

#include <vector>

namespace Corvane {

// A 3D RGBA texture of bytes, read texel by texel: nearest filtering, clamped to the edge. It
// stays bound to GL_TEXTURE_3D of the unit active at construction.
class OpenglBlockTexture3D {
public:
    // texels holds 4 x width x height x depth bytes, x fastest; it is read during the call only.
    OpenglBlockTexture3D(const std::vector<unsigned char>& texels, int width, int height,
                         int depth);
    ~OpenglBlockTexture3D();
    OpenglBlockTexture3D(const OpenglBlockTexture3D&) = delete;
    OpenglBlockTexture3D& operator=(const OpenglBlockTexture3D&) = delete;

    unsigned int GetId() const { return m_id; }

private:
    unsigned int m_id;
};

} // namespace Corvane
