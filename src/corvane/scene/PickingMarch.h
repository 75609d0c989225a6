#pragma once

#include "corvane/math/Vector3.h"
#include "corvane/scene/PickingRay.h"
#include "corvane/scene/ScanPoint.h"
#include "corvane/volume/Volume.h"

#include <optional>
#include <vector>

namespace Corvane {

// The point `x` picks: where the ray-casting march first has accumulated more than half its
// opacity, marched on the CPU by the shader's rule (samples a step apart from the bounding box's
// entry, trilinear densities with a zero border, the table read between its entries, opacity
// corrected for the step). The shader starts each pixel's samples at an offset of up to one step
// to hide rings; this march starts at the entry, so its point lies within a step of the picture's.
class PickingMarch {
public:
    struct Settings {
        // Model space: the box the rays march through, and where the volume lies.
        Vector3 bboxMin;
        Vector3 bboxMax;
        Vector3 volumeBoxMin;
        Vector3 volumeBoxMax;
        float step = 0.0f;
        int steps = 0;
        // The step the table's opacities are meant for.
        float referenceStep = 0.0f;
    };

    static constexpr double PickedOpacity = 0.5;

    // voxels: the volume's densities, x fastest; table: 256 RGBA entries.
    PickingMarch(std::vector<unsigned char> voxels, const Volume::Size& size, const float* table);

    // The picked point as a continuous voxel index, or none where the ray stays below the opacity.
    std::optional<ScanPoint> FirstVisible(const PickingRay& ray, const Settings& settings) const;

private:
    double Density(const ScanPoint& textureCoordinate) const;
    double Voxel(int x, int y, int z) const;
    double Opacity(double density) const;

    std::vector<unsigned char> m_voxels;
    Volume::Size m_size;
    std::vector<float> m_alpha;
};

} // namespace Corvane
