#pragma once

#include "corvane/math/Vector3.h"
#include "corvane/volume/Volume.h"

#include <vector>

namespace Corvane {

// VTK's CPU ray caster (vtkFixedPointVolumeRayCastMapper) set up as the viewer draws: the volume
// in its box, the same 256-entry table with opacities for the same reference step, the same
// headlight shading constants, camera, perspective, step and background. What it draws is the
// peer our pictures are measured against; it shares no code with our renderer.
class VtkPeer {
public:
    struct View {
        // Model space, where the volume fills its box.
        Vector3 eye;
        Vector3 target;
        Vector3 up;
        float viewAngleDegrees;
        float nearPlane;
        float farPlane;
    };
    struct Shading {
        float ambient;
        float diffuse;
        float specular;
        float specularPower;
    };

    // table: 256 RGBA entries, entry i for density i, opacity per referenceStep of march.
    VtkPeer(const Volume& volume, const std::vector<float>& table, float referenceStep,
            const Shading& shading);

    // width x height 8-bit RGB, bottom row first, as OpenGL reads pixels.
    std::vector<unsigned char> Draw(const View& view, float step, const Vector3& background,
                                    int width, int height) const;

private:
    const Volume& m_volume;
    std::vector<float> m_table;
    float m_referenceStep;
    Shading m_shading;
};

} // namespace Corvane
