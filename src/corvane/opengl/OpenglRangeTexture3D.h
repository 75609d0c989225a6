#pragma once

#include <vector>

namespace Corvane {

// A 3D texture of byte pairs (luminance, alpha), read texel by texel: nearest filtering, clamped to
// the edge. It stays bound to GL_TEXTURE_3D of the unit active at construction.
class OpenglRangeTexture3D {
public:
    // pairs holds 2 x width x height x depth bytes, x fastest; it is read during the call only.
    OpenglRangeTexture3D(const std::vector<unsigned char>& pairs, int width, int height, int depth);
    ~OpenglRangeTexture3D();
    OpenglRangeTexture3D(const OpenglRangeTexture3D&) = delete;
    OpenglRangeTexture3D& operator=(const OpenglRangeTexture3D&) = delete;

    unsigned int GetId() const { return m_id; }

private:
    unsigned int m_id;
};

} // namespace Corvane
