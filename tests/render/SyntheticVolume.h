#pragma once

#include "corvane/volume/ValueMapping.h"

#include <boost/shared_array.hpp>

#include <functional>

namespace Corvane::Testing {

// A small volume of 8-bit densities whose picture can be worked out: x fastest, then y, then z,
// like the viewer's volume file. Voxel (i, j, k) sits at the texture coordinate
// ((i + 0.5) / width, (j + 0.5) / height, (k + 0.5) / depth).
class SyntheticVolume {
public:
    // density receives a voxel centre in texture space and returns 0..255.
    SyntheticVolume(int width, int height, int depth,
                    const std::function<unsigned char(double x, double y, double z)>& density);

    // Every voxel the same density.
    static SyntheticVolume Uniform(int size, unsigned char density);
    // A ball about the centre: full density inside inner, falling linearly to 0 at outer.
    static SyntheticVolume Ball(int size, double inner, double outer);
    // A ball off the centre in faint noise: a surface for the tables, noise they hide.
    // BallInNoiseDensity is its density at a point of texture space, for volumes that add to it.
    static double BallInNoiseDensity(double x, double y, double z);
    static SyntheticVolume BallInNoise(int width, int height, int depth);
    // Density inside for voxels whose y lies between low and high, outside elsewhere.
    static SyntheticVolume SlabAcrossY(int size, double low, double high, unsigned char inside,
                                       unsigned char outside);

    // A cube of size^3 codes of the mapping's two bytes, as Render takes them after
    // SetVoxelBytes(2): the codes of value at the voxel centres, in texture space.
    static boost::shared_array<unsigned char>
    Words(int size, const ValueMapping& mapping,
          const std::function<double(double x, double y, double z)>& value);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Depth() const { return m_depth; }
    // 0 outside the grid, as the texture's zero border gives.
    unsigned char Voxel(int i, int j, int k) const;
    const boost::shared_array<unsigned char>& Voxels() const { return m_voxels; }

private:
    int m_width;
    int m_height;
    int m_depth;
    boost::shared_array<unsigned char> m_voxels;
};

} // namespace Corvane::Testing
