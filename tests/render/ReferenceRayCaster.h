#pragma once

#include "DefaultView.h"
#include "SyntheticVolume.h"
#include "support/Image.h"

#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"

#include <boost/shared_array.hpp>

#include <array>
#include <optional>
#include <vector>

namespace Corvane::Testing {

// What the ray-casting shaders should draw, computed on the CPU in double precision: the same
// rays, slab test, per-pixel start offset, trilinear sampling with a zero border, the table's 8-bit
// entries with linear filtering and a transparent border, opacity correction, shading and
// compositing, or the maximum-intensity march; the crop box and the clip plane. The volume holds
// bytes with a table of 256 entries, or 16-bit codes with a table of entries laid over them, as
// Render draws them after SetVoxelBytes(2). Pixels on the proxy box's silhouette (the bounding box
// within the crop box), where coverage depends on rasterisation rules, are ignored.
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
        // What shows, as Render::SetCropBox and Render::SetClipPlane take it.
        Vector3 cropMin{0.0f, 0.0f, 0.0f};
        Vector3 cropMax{1.0f, 1.0f, 1.0f};
        std::array<float, 4> clipPlane{0.0f, 0.0f, 0.0f, 1.0f};
        // The maximum-intensity projection instead of the table, with its density window in
        // table positions, as Render::SetDensityWindow takes it.
        bool maximumIntensity = false;
        int densityWindowMin = 0;
        int densityWindowMax = 255;
        // Slice planes through this point (texture space) drawn in the picture, as
        // SlicePlanesPainter draws them: opaque, grey through the density window.
        std::optional<Vector3> slicePlanesPoint = std::nullopt;
    };

    // The default view turned by orbitDegrees, over the unit cube, marching as given.
    static Settings AtDefaultView(float orbitDegrees, float step, int steps);

    // table: 256 RGBA entries, as handed to the renderer.
    ReferenceRayCaster(const SyntheticVolume& volume, const boost::shared_array<float>& table);
    // codes: width x height x depth 16-bit codes, x fastest, as Render takes them after
    // SetVoxelBytes(2); table: tableEntries RGBA entries over the codes, which must divide 65536.
    ReferenceRayCaster(const boost::shared_array<unsigned char>& codes, int width, int height,
                       int depth, const boost::shared_array<float>& table, int tableEntries);

    Image Render(const Settings& settings, int width, int height) const;
    // Whether the proxy box covers the centre of pixel (x, y).
    bool HitsProxyBox(const Settings& settings, int x, int y, int width, int height) const;
    // Whether pixel (x, y)'s ray crosses neither the crop box's faces nor the clip plane within
    // the bounding box, so that a cut leaves it as it is uncut.
    bool MissesTheCuts(const Settings& settings, int x, int y, int width, int height) const;
    // Length of the bounding-box segment that pixel (x, y)'s ray marches over; 0 where the ray
    // misses the proxy cube or the box.
    double SegmentLength(const Settings& settings, int x, int y, int width, int height) const;
    // The texture-space point of the first sample of pixel (x, y)'s march at which the gathered
    // opacity passes opacity; none where it never does.
    std::optional<std::array<double, 3>> FirstPassing(const Settings& settings, int x, int y,
                                                      int width, int height, double opacity) const;

    // The opacity pixel (x, y)'s march has gathered where its ray reaches a slice plane; none
    // where it reaches none.
    std::optional<double> OpacityAtSlicePlane(const Settings& settings, int x, int y, int width,
                                              int height) const;

    static constexpr double BackgroundRed = 0.5;
    static constexpr double BackgroundGreen = 0.5;
    static constexpr double BackgroundBlue = 0.7;

private:
    using Vec = std::array<double, 3>;
    using Rgba = std::array<double, 4>;

    ReferenceRayCaster(const std::array<int, 3>& sizes, std::vector<int> codes, int highestCode,
                       const boost::shared_array<float>& table, int tableEntries);

    struct Ray {
        Vec origin;
        Vec direction;
    };

    Ray PixelRay(const Settings& settings, const std::array<double, 16>& inverseMvp, double x,
                 double y, int width, int height) const;
    Image::Rgb Shade(const Settings& settings, const Ray& ray, float offset) const;
    // The samples' indices from the bounding box's entry that show: first to end, end excluded.
    struct Samples {
        double firstDistance;
        int first;
        int end;
    };
    Samples ShownSamples(const Settings& settings, const Ray& ray, double offset) const;
    struct PlaneCrossing {
        double distance;
        int axis;
    };
    // Where the ray first crosses a slice plane within what shows.
    std::optional<PlaneCrossing> SlicePlaneCrossing(const Settings& settings, const Ray& ray) const;
    // The plane's grey where the ray crosses it.
    double SlicePlaneGrey(const Settings& settings, const Ray& ray, double distance) const;
    Rgba March(const Settings& settings, const Ray& ray, const Samples& samples) const;
    Rgba MarchMaximum(const Settings& settings, const Ray& ray, const Samples& samples) const;
    // Whether a sample within half a table position of the window's ends could decide the pixel:
    // the texture's filtering is that coarse, and whether the sample counts flips black to
    // background.
    bool WindowEndDecides(const Settings& settings, const Ray& ray, float offset) const;
    bool InGrid(int i, int j, int k) const;
    // Code of voxel (i, j, k); 0 outside the grid, as the texture's zero border gives.
    int Voxel(int i, int j, int k) const;
    // Trilinear interpolation of voxelValue(i, j, k) at a point in texture space.
    template <typename VoxelValue>
    double Trilinear(const Vec& point, const VoxelValue& voxelValue) const;
    // The code read back from the texture: 0..1 for 0..m_highestCode.
    double Density(const Vec& point) const;
    // Where a density lies in the table, counted in entries.
    double TablePosition(double density) const;
    Vec Gradient(const Vec& point) const;
    Rgba Lookup(double density) const;
    static Vec TowardsLight(const Settings& settings);
    std::array<double, 3> Lit(const std::array<double, 3>& colour, const Vec& point,
                              const Vec& towardsLight) const;

    std::array<int, 3> m_sizes;
    std::vector<int> m_codes;
    int m_highestCode;
    // What turns a density into its table position: entry e's centre holds the code
    // e * (codes per entry).
    double m_positionScale;
    std::vector<Rgba> m_table;
};

} // namespace Corvane::Testing
