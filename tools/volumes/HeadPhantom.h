#pragma once

#include "corvane/volume/Volume.h"

#include <cstddef>
#include <vector>

namespace Corvane {

// A synthetic CT-like head in the viewer's volume format, for running the viewer without a real
// scan. 128 x 256 x 256 voxels, first axis fastest; slice 0 is the top of the head and the face
// looks towards y = 0, where the viewer's camera starts.
//
// Densities inside each tissue: air 0..5; skin, fat, muscle and eyes 60..130, brain 101..119
// within them; cerebrospinal fluid in the ventricles 37..43; skull, facial bones, jaw, teeth and
// spine 210..250. Like a real scan, every boundary is blurred over about two voxels (partial
// volume), so a ray-cast surface is smooth rather than stepped; the voxels along boundaries hold
// the mixtures in between. With the default animated transfer function the soft tissue shows at
// the blue end of the sweep and only the bone at the red end.
//
// The noise comes from a fixed-seed xorshift generator and the shapes from plain arithmetic, so
// the bytes are the same on every run on a platform with IEEE double arithmetic that does not
// fuse multiplies and adds (x86-64 as built here).
class HeadPhantom {
public:
    static constexpr int Width = Volume::DefaultSize[0];
    static constexpr int Height = Volume::DefaultSize[1];
    static constexpr int Depth = Volume::DefaultSize[2];
    static constexpr std::size_t VoxelCount = Volume::DefaultVoxelCount;

    static std::vector<unsigned char> Generate();
};

} // namespace Corvane
