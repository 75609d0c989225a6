#pragma once

#include <boost/shared_array.hpp>

namespace Corvane {

// A 1D RGBA float texture (the transfer-function table): linear filtering, clamped to a
// transparent-black border. It stays bound to GL_TEXTURE_1D of the unit active at construction.
class OpenglTexture1D {
public:
    // data holds width entries of red, green, blue and alpha; it is read during the call only.
    OpenglTexture1D(boost::shared_array<float> data, int width);
    ~OpenglTexture1D();
    OpenglTexture1D(const OpenglTexture1D&) = delete;
    OpenglTexture1D& operator=(const OpenglTexture1D&) = delete;

    // Re-specifies the whole image of whatever texture is bound to GL_TEXTURE_1D on the active
    // unit; it does not bind this one. The caller keeps this texture bound there.
    void Update(boost::shared_array<float> data);
    unsigned int GetId() const { return m_id; }

private:
    int m_width;
    unsigned int m_id;
};

} // namespace Corvane
