#include "corvane/render/VolumeReadBack.h"

#include <GL/glew.h>

namespace Corvane {

std::vector<unsigned char> VolumeReadBack::Densities(const Volume::Size& size) {
    std::vector<unsigned char> densities(Volume::VoxelCount(size));
    glActiveTexture(GL_TEXTURE0);
    GLint previousAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RED, GL_UNSIGNED_BYTE, densities.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    return densities;
}

} // namespace Corvane
