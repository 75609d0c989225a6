#pragma once

#include "corvane/math/Vector3.h"
#include "corvane/scene/PickingRay.h"
#include "corvane/scene/ScanPoint.h"
#include "corvane/volume/ValueMapping.h"
#include "corvane/volume/Volume.h"

#include <boost/shared_array.hpp>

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

    // codes: the volume's codes of mapping.BytesPerVoxel() bytes, x fastest; table:
    // mapping.Entries() RGBA entries over them.
    PickingMarch(boost::shared_array<unsigned char> codes, const Volume::Size& size,
                 const ValueMapping& mapping, const float* table);

    // The picked point as a continuous voxel index, or none where the ray stays below the opacity.
    std::optional<ScanPoint> FirstVisible(const PickingRay& ray, const Settings& settings) const;

private:
    double Density(const ScanPoint& textureCoordinate) const;
    double Voxel(int x, int y, int z) const;
    double Opacity(double density) const;

    boost::shared_array<unsigned char> m_codes;
    Volume::Size m_size;
    ValueMapping m_mapping;
    std::vector<float> m_alpha;
};

} // namespace Corvane
