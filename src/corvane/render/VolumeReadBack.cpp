/*
 * Copies the red channel of the 3D texture bound to unit 0 back into main memory, as bytes for the
 * whole volume, as codes of one or two bytes, or as the codes of a box. Buffers are sized from the
 * caller's dimensions, not from the texture, so these must match its level 0. A GL context must be
 * current.
 */
#include "corvane/render/VolumeReadBack.h"

#include <GL/glew.h>

#include <cstring>

namespace Corvane {

namespace {

void ReadRed(GLenum type, void* texels) {
    glActiveTexture(GL_TEXTURE0);
    GLint previousAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    // Rows are packed without padding. At GL's default alignment of 4 a row of 5 bytes would take
    // 8 and overrun a tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RED, type, texels);
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
}

} // namespace

std::vector<unsigned char> VolumeReadBack::Densities(const Volume::Size& size) {
    std::vector<unsigned char> densities(Volume::VoxelCount(size));
    // GL converts the texels to bytes during the read, whatever width they are stored in.
    ReadRed(GL_UNSIGNED_BYTE, densities.data());
    return densities;
}

boost::shared_array<unsigned char> VolumeReadBack::Codes(const Volume::Size& size,
                                                         int bytesPerVoxel) {
    boost::shared_array<unsigned char> codes(
        new unsigned char[Volume::VoxelCount(size) * static_cast<std::size_t>(bytesPerVoxel)]);
    // Two-byte codes arrive in the machine's own byte order; a bytesPerVoxel other than 2 is read
    // as single bytes.
    ReadRed(bytesPerVoxel == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, codes.get());
    return codes;
}

// The box must lie within the volume. Codes are returned x fastest, then y, then z, counted from
// first, whichever path reads them.
std::vector<unsigned> VolumeReadBack::CodesIn(const Volume::Size& size, int bytesPerVoxel,
                                              const std::array<std::size_t, 3>& first,
                                              const std::array<std::size_t, 3>& count) {
    const std::size_t voxels = count[0] * count[1] * count[2];
    std::vector<unsigned> codes(voxels);
    const GLenum type = bytesPerVoxel == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
    if (GLEW_VERSION_4_5 || GLEW_ARB_get_texture_sub_image) {
        // Two bytes per voxel leave enough room for either code width.
        std::vector<unsigned short> texels(voxels);
        glActiveTexture(GL_TEXTURE0);
        GLint texture = 0;
        // glGetTextureSubImage takes a texture's name rather than a target, so the name bound to
        // unit 0 is looked up.
        glGetIntegerv(GL_TEXTURE_BINDING_3D, &texture);
        GLint previousAlignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTextureSubImage(static_cast<GLuint>(texture), 0, static_cast<GLint>(first[0]),
                             static_cast<GLint>(first[1]), static_cast<GLint>(first[2]),
                             static_cast<GLsizei>(count[0]), static_cast<GLsizei>(count[1]),
                             static_cast<GLsizei>(count[2]), GL_RED, type,
                             static_cast<GLsizei>(texels.size() * sizeof(unsigned short)),
                             texels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
        // One-byte codes lie packed at the front of the buffer.
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(texels.data());
        for (std::size_t voxel = 0; voxel < voxels; ++voxel) {
            codes[voxel] = bytesPerVoxel == 2 ? texels[voxel] : bytes[voxel];
        }
        return codes;
    }
    // Without sub-image reads the whole volume is fetched and the box picked out, which needs
    // memory for all its voxels.
    const boost::shared_array<unsigned char> whole = Codes(size, bytesPerVoxel);
    const std::size_t width = static_cast<std::size_t>(size[0]);
    const std::size_t height = static_cast<std::size_t>(size[1]);
    std::size_t at = 0;
    for (std::size_t z = first[2]; z < first[2] + count[2]; ++z) {
        for (std::size_t y = first[1]; y < first[1] + count[1]; ++y) {
            for (std::size_t x = first[0]; x < first[0] + count[0]; ++x) {
                // In a volume 10 wide and 8 high, voxel (3, 2, 1) has index (1 * 8 + 2) * 10 + 3 =
                // 103, and its two-byte code starts at byte 206.
                const std::size_t voxel = (z * height + y) * width + x;
                unsigned short wide = 0;
                if (bytesPerVoxel == 2) {
                    // Copying the bytes avoids reading a byte array through a pointer to a wider
                    // type.
                    std::memcpy(&wide, whole.get() + 2 * voxel, sizeof wide);
                }
                codes[at++] = bytesPerVoxel == 2 ? wide : whole[voxel];
            }
        }
    }
    return codes;
}

} // namespace Corvane
