#pragma once

#include "SyntheticVolume.h"
#include "support/Image.h"

#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"

#include <boost/shared_array.hpp>

#include <array>
#include <optional>

namespace Corvane::Testing {

// What the ray-casting shaders should draw, computed on the CPU in double precision: the same
// rays, slab test, per-pixel start offset, trilinear sampling with a zero border, 8-bit table with
// linear filtering and a transparent border, opacity correction, shading and compositing. Pixels
// on the proxy cube's silhouette, where coverage depends on rasterisation rules, are ignored.
// It mirrors glsl/pixelShader.psh step for step and constant for constant: change both together.
class ReferenceRayCaster {
public:
    struct Settings {
        Matrix4 projection;
        Matrix4 view;
        Matrix4 model;
        Vector3 camera;
        Vector3 bboxMin;
        Vector3 bboxMax;
        float step;
        int steps;
    };

    // table: 256 RGBA entries, as handed to the renderer.
    ReferenceRayCaster(const SyntheticVolume& volume, const boost::shared_array<float>& table);

    Image Render(const Settings& settings, int width, int height) const;
    // Whether the proxy cube covers the centre of pixel (x, y).
    bool HitsProxyCube(const Settings& settings, int x, int y, int width, int height) const;
    // Length of the bounding-box segment that pixel (x, y)'s ray marches over; 0 where the ray
    // misses the proxy cube or the box.
    double SegmentLength(const Settings& settings, int x, int y, int width, int height) const;
    // The texture-space point of the first sample of pixel (x, y)'s march at which the gathered
    // opacity passes opacity; none where it never does.
    std::optional<std::array<double, 3>> FirstPassing(const Settings& settings, int x, int y,
                                                      int width, int height, double opacity) const;

    static constexpr double BackgroundRed = 0.5;
    static constexpr double BackgroundGreen = 0.5;
    static constexpr double BackgroundBlue = 0.7;

private:
    using Vec = std::array<double, 3>;
    using Rgba = std::array<double, 4>;

    struct Ray {
        Vec origin;
        Vec direction;
    };
    struct Segment {
        double enter;
        double leave;
    };

    Ray PixelRay(const Settings& settings, const std::array<double, 16>& inverseMvp, double x,
                 double y, int width, int height) const;
    Image::Rgb Shade(const Settings& settings, const Ray& ray, float offset) const;
    Rgba March(const Settings& settings, const Ray& ray, const Segment& segment,
               double offset) const;
    // Trilinear interpolation of voxelValue(i, j, k) at a point in texture space.
    template <typename VoxelValue>
    double Trilinear(const Vec& point, const VoxelValue& voxelValue) const;
    double Density(const Vec& point) const;
    Vec Gradient(const Vec& point) const;
    Rgba Lookup(double density) const;
    std::array<double, 3> Lit(const std::array<double, 3>& colour, const Vec& point,
                              const Vec& toEye) const;

    const SyntheticVolume& m_volume;
    std::array<Rgba, 256> m_table;
};

} // namespace Corvane::Testing
