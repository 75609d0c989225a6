#pragma once

#include <boost/shared_array.hpp>

namespace Corvane {

// The volume as a single-channel 3D texture: densities read as red in 0..1, trilinear filtering,
// clamped to a zero border. It stays bound to GL_TEXTURE_3D of the unit active at construction.
class OpenglTexture3D {
public:
    // data holds width x height x depth bytes, x fastest; it is read during the call only.
    OpenglTexture3D(boost::shared_array<unsigned char> data, int width, int height, int depth);
    // The same from width x height x depth codes of bytesPerVoxel bytes (1, or 2 for 16-bit words
    // in the machine's byte order).
    OpenglTexture3D(boost::shared_array<unsigned char> data, int width, int height, int depth,
                    int bytesPerVoxel);
    ~OpenglTexture3D();
    OpenglTexture3D(const OpenglTexture3D&) = delete;
    OpenglTexture3D& operator=(const OpenglTexture3D&) = delete;

    unsigned int GetId() const { return m_id; }

private:
    unsigned int m_id;
};

} // namespace Corvane
