#include "corvane/render/VolumeReadBack.h"

#include <GL/glew.h>

namespace Corvane {

namespace {

void ReadRed(GLenum type, void* texels) {
    glActiveTexture(GL_TEXTURE0);
    GLint previousAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RED, type, texels);
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
}

} // namespace

std::vector<unsigned char> VolumeReadBack::Densities(const Volume::Size& size) {
    std::vector<unsigned char> densities(Volume::VoxelCount(size));
    ReadRed(GL_UNSIGNED_BYTE, densities.data());
    return densities;
}

boost::shared_array<unsigned char> VolumeReadBack::Codes(const Volume::Size& size,
                                                         int bytesPerVoxel) {
    boost::shared_array<unsigned char> codes(
        new unsigned char[Volume::VoxelCount(size) * static_cast<std::size_t>(bytesPerVoxel)]);
    ReadRed(bytesPerVoxel == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, codes.get());
    return codes;
}

} // namespace Corvane
