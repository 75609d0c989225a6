#include "volumes/HeadPhantom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Corvane {

namespace {

// Positions are in the viewer's model space, the unit cube: u across the face (x), v from the
// face to the back of the head (y), w from the top of the head down (z). Only +, -, *, /, sqrt
// and floor are used, which IEEE arithmetic rounds the same way everywhere.
struct Point {
    double u;
    double v;
    double w;
};

// Distances are signed (negative inside) and counted in voxels of the volume's index space, so
// that a boundary is blurred over the same number of samples along every axis although a voxel
// is twice as wide along u as along v and w.
const double VoxelsPerUnitU = HeadPhantom::Width;
const double VoxelsPerUnitV = HeadPhantom::Height;
const double VoxelsPerUnitW = HeadPhantom::Depth;

double Length(double a, double b, double c) {
    return std::sqrt(a * a + b * b + c * c);
}

// Distance to an axis-aligned ellipsoid from an offset to its centre, all in voxels. The first
// order estimate k0 (k0 - 1) / k1 is exact on the surface and close within the few voxels the
// blending looks at.
double EllipsoidDistance(double du, double dv, double dw, double ru, double rv, double rw) {
    const double k0 = Length(du / ru, dv / rv, dw / rw);
    const double k1 = Length(du / (ru * ru), dv / (rv * rv), dw / (rw * rw));
    if (k1 <= 0.0) {
        return -std::min(ru, std::min(rv, rw));
    }
    return k0 * (k0 - 1.0) / k1;
}

double EllipseDistance(double du, double dv, double ru, double rv) {
    const double k0 = std::sqrt((du / ru) * (du / ru) + (dv / rv) * (dv / rv));
    const double k1 =
        std::sqrt((du / (ru * ru)) * (du / (ru * ru)) + (dv / (rv * rv)) * (dv / (rv * rv)));
    if (k1 <= 0.0) {
        return -std::min(ru, rv);
    }
    return k0 * (k0 - 1.0) / k1;
}

double Intersection(double a, double b) {
    return std::max(a, b);
}
double Union(double a, double b) {
    return std::min(a, b);
}
double Outside(double distance) {
    return -distance;
}

// Half-spaces beyond a plane across one axis: Below means further down (larger w), InFrontOf
// nearer the face (smaller v).
double Above(double w, double bound) {
    return (w - bound) * VoxelsPerUnitW;
}
double Below(double w, double bound) {
    return (bound - w) * VoxelsPerUnitW;
}
double InFrontOf(double v, double bound) {
    return (v - bound) * VoxelsPerUnitV;
}
double BehindOf(double v, double bound) {
    return (bound - v) * VoxelsPerUnitV;
}

struct Ellipsoid {
    Point centre;
    Point semiAxes;

    // The ellipsoid whose semi-axes are grown by margin (shrunk when negative), in model units.
    double Distance(const Point& p, double margin = 0.0) const {
        return EllipsoidDistance(
            (p.u - centre.u) * VoxelsPerUnitU, (p.v - centre.v) * VoxelsPerUnitV,
            (p.w - centre.w) * VoxelsPerUnitW, (semiAxes.u + margin) * VoxelsPerUnitU,
            (semiAxes.v + margin) * VoxelsPerUnitV, (semiAxes.w + margin) * VoxelsPerUnitW);
    }
};

// An elliptic cylinder along w, from top down to the bottom of the volume and beyond.
struct Column {
    double centreU;
    double centreV;
    double semiU;
    double semiV;
    double top;

    double Distance(const Point& p, double margin = 0.0) const {
        const double across =
            EllipseDistance((p.u - centreU) * VoxelsPerUnitU, (p.v - centreV) * VoxelsPerUnitV,
                            (semiU + margin) * VoxelsPerUnitU, (semiV + margin) * VoxelsPerUnitV);
        return Intersection(across, Below(p.w, top - margin));
    }
};

// A band of an ellipse in the horizontal plane between two heights, cut off at the back: the
// dental arches and the jaw.
struct Arch {
    double centreV;
    double radiusU;
    double radiusV;
    double innerFraction;
    double back;
    double top;
    double bottom;

    double Distance(const Point& p) const {
        const double du = (p.u - 0.5) * VoxelsPerUnitU;
        const double dv = (p.v - centreV) * VoxelsPerUnitV;
        const double outer =
            EllipseDistance(du, dv, radiusU * VoxelsPerUnitU, radiusV * VoxelsPerUnitV);
        double band = Intersection(outer, InFrontOf(p.v, back));
        band = Intersection(band, Intersection(Below(p.w, top), Above(p.w, bottom)));
        if (innerFraction <= 0.0) {
            return band;
        }
        const double inner = EllipseDistance(du, dv, innerFraction * radiusU * VoxelsPerUnitU,
                                             innerFraction * radiusV * VoxelsPerUnitV);
        return Intersection(band, Outside(inner));
    }
};

const double Air = 2.5;
const double Skin = 118.0;
const double Fat = 68.0;
const double Muscle = 96.0;
const double Eye = 84.0;
const double Lens = 126.0;
const double Fluid = 40.0;
const double GreyMatter = 116.0;
const double WhiteMatter = 104.0;
const double CorticalBone = 240.0;
const double SpongyBone = 228.0;
const double Teeth = 247.0;

const double SkinThickness = 0.012;
const double FatThickness = 0.010;

// The outline of the body.
const Ellipsoid Cranium{{0.5, 0.55, 0.37}, {0.25, 0.31, 0.32}};
const Ellipsoid Face{{0.5, 0.40, 0.58}, {0.19, 0.17, 0.22}};
// Brow and cheeks, in front of the eyes.
const Ellipsoid Midface{{0.5, 0.33, 0.47}, {0.17, 0.10, 0.14}};
const Ellipsoid Nose{{0.5, 0.235, 0.50}, {0.035, 0.045, 0.075}};
const Ellipsoid LeftEar{{0.5 - 0.25, 0.57, 0.43}, {0.02, 0.045, 0.075}};
const Ellipsoid RightEar{{0.5 + 0.25, 0.57, 0.43}, {0.02, 0.045, 0.075}};
const Column Neck{0.5, 0.58, 0.14, 0.15, 0.60};
// A box around all of these (ears to ears, nose to the back of the head, from the crown down).
const Point BodyBoundsLow{0.23, 0.19, 0.05};
const Point BodyBoundsHigh{0.77, 0.86, 1.0};

// Layers of the cranial vault, as depths below the outline of the cranium.
const double OuterTableDepth = SkinThickness + FatThickness;
const double SpongyBoneDepth = 0.032;
const double InnerTableDepth = 0.044;
const double FluidDepth = 0.052;
const double BrainDepth = 0.058;
const double WhiteMatterDepth = 0.085;
// The brain stops at the skull base; the neck muscles lie below.
const double BrainBottom = 0.55;
const double SkullBaseBottom = 0.565;

// The face occupies the front of the lower head: no vault and no brain there.
const double FaceBack = 0.42;
const double FaceTop = 0.38;
const double FaceWallThickness = 0.02;

const Ellipsoid LeftEye{{0.5 - 0.088, 0.31, 0.43}, {0.042, 0.042, 0.042}};
const Ellipsoid RightEye{{0.5 + 0.088, 0.31, 0.43}, {0.042, 0.042, 0.042}};
const Ellipsoid LeftLens{{0.5 - 0.088, 0.275, 0.43}, {0.014, 0.006, 0.014}};
const Ellipsoid RightLens{{0.5 + 0.088, 0.275, 0.43}, {0.014, 0.006, 0.014}};
const double OrbitThickness = 0.028;
// The front of the facial skeleton: a shell under the soft tissue of the face, with the eye
// sockets and the nasal aperture cut through it.
const double FaceBoneDepth = SkinThickness + FatThickness;
const double FaceBoneThickness = 0.03;
const double FaceBoneTop = FaceTop - 0.02;
const double FaceBoneBottom = 0.60;
const Ellipsoid LeftOrbitOpening{{0.5 - 0.088, 0.25, 0.43}, {0.048, 0.08, 0.046}};
const Ellipsoid RightOrbitOpening{{0.5 + 0.088, 0.25, 0.43}, {0.048, 0.08, 0.046}};
const Ellipsoid NasalAperture{{0.5, 0.25, 0.50}, {0.022, 0.06, 0.05}};
// Above the eye sockets, in front of the frontal sinus.
const Ellipsoid BrowRidge{{0.5, 0.262, 0.375}, {0.13, 0.02, 0.028}};
const Ellipsoid LeftCheekbone{{0.5 - 0.125, 0.30, 0.495}, {0.04, 0.025, 0.03}};
const Ellipsoid RightCheekbone{{0.5 + 0.125, 0.30, 0.495}, {0.04, 0.025, 0.03}};
const Ellipsoid LeftZygomaticArch{{0.5 - 0.168, 0.40, 0.47}, {0.016, 0.08, 0.016}};
const Ellipsoid RightZygomaticArch{{0.5 + 0.168, 0.40, 0.47}, {0.016, 0.08, 0.016}};

const Ellipsoid FrontalSinus{{0.5, 0.29, 0.37}, {0.05, 0.014, 0.02}};
const Ellipsoid NasalCavity{{0.5, 0.30, 0.505}, {0.016, 0.075, 0.065}};
const Ellipsoid LeftNostril{{0.5 - 0.012, 0.205, 0.55}, {0.009, 0.02, 0.012}};
const Ellipsoid RightNostril{{0.5 + 0.012, 0.205, 0.55}, {0.009, 0.02, 0.012}};
const Ellipsoid LeftMaxillarySinus{{0.5 - 0.075, 0.345, 0.53}, {0.04, 0.04, 0.045}};
const Ellipsoid RightMaxillarySinus{{0.5 + 0.075, 0.345, 0.53}, {0.04, 0.04, 0.045}};

const Ellipsoid LeftVentricle{{0.5 - 0.045, 0.56, 0.30}, {0.022, 0.13, 0.045}};
const Ellipsoid RightVentricle{{0.5 + 0.045, 0.56, 0.30}, {0.022, 0.13, 0.045}};
const Ellipsoid ThirdVentricle{{0.5, 0.58, 0.40}, {0.022, 0.05, 0.04}};

const Column Spine{0.5, 0.64, 0.045, 0.05, SkullBaseBottom};
const Column SpinalCanal{0.5, 0.65, 0.014, 0.016, SkullBaseBottom};
const Column Airway{0.5, 0.52, 0.022, 0.018, 0.66};
const double VertebraStart = 0.60;
const double VertebraPitch = 0.055;
const double DiscFraction = 0.2;

const Arch Maxilla{0.40, 0.125, 0.135, 0.55, 0.42, 0.565, 0.60};
const Arch UpperTeeth{0.40, 0.11, 0.12, 0.7, 0.40, 0.595, 0.63};
const Arch Mouth{0.40, 0.11, 0.12, 0.0, 0.40, 0.63, 0.65};
const Arch LowerTeeth{0.40, 0.11, 0.12, 0.7, 0.40, 0.65, 0.68};
const Arch Mandible{0.44, 0.15, 0.16, 0.78, 0.46, 0.68, 0.76};
const Ellipsoid LeftRamus{{0.5 - 0.152, 0.455, 0.64}, {0.016, 0.035, 0.1}};
const Ellipsoid RightRamus{{0.5 + 0.152, 0.455, 0.64}, {0.016, 0.035, 0.1}};

double BodyDistance(const Point& p, double margin) {
    double distance = Union(Cranium.Distance(p, margin), Face.Distance(p, margin));
    distance = Union(distance, Union(Midface.Distance(p, margin), Nose.Distance(p, margin)));
    distance = Union(distance, Union(LeftEar.Distance(p, margin), RightEar.Distance(p, margin)));
    return Union(distance, Neck.Distance(p, margin));
}

double FaceRegionDistance(const Point& p, double margin) {
    return Intersection(InFrontOf(p.v, FaceBack + margin), Below(p.w, FaceTop - margin));
}

double AirSpaceDistance(const Point& p) {
    double distance = Union(FrontalSinus.Distance(p), NasalCavity.Distance(p));
    distance =
        Union(distance, Union(LeftMaxillarySinus.Distance(p), RightMaxillarySinus.Distance(p)));
    distance = Union(distance, Union(Mouth.Distance(p), Airway.Distance(p)));
    // Cavities open to the outside only through the nostrils: the skin closes the rest.
    return Intersection(distance, BodyDistance(p, -SkinThickness));
}

// The bony socket behind each eye; the opening in front is cut into the face's shell.
double OrbitDistance(const Point& p, const Ellipsoid& eye) {
    const double socket = Intersection(eye.Distance(p, OrbitThickness), Outside(eye.Distance(p)));
    return Intersection(socket, BehindOf(p.v, eye.centre.v - 0.01));
}

double FaceShellDistance(const Point& p) {
    const double outer =
        Union(Face.Distance(p, -FaceBoneDepth), Midface.Distance(p, -FaceBoneDepth));
    const double innerDepth = -FaceBoneDepth - FaceBoneThickness;
    const double inner = Union(Face.Distance(p, innerDepth), Midface.Distance(p, innerDepth));
    double shell = Intersection(outer, Outside(inner));
    shell = Union(shell, Union(LeftCheekbone.Distance(p), RightCheekbone.Distance(p)));
    shell = Intersection(shell, InFrontOf(p.v, FaceBack));
    shell = Intersection(shell, Intersection(Below(p.w, FaceBoneTop), Above(p.w, FaceBoneBottom)));
    const double openings =
        Union(Union(LeftOrbitOpening.Distance(p), RightOrbitOpening.Distance(p)),
              NasalAperture.Distance(p));
    return Intersection(shell, Outside(openings));
}

// The vertebral bodies: the spine column, minus the canal, cut into slabs by the discs.
double SpineBoneDistance(const Point& p) {
    const double position = (p.w - VertebraStart) / VertebraPitch;
    const double phase = position - std::floor(position);
    const double voxelsPerPeriod = VertebraPitch * VoxelsPerUnitW;
    const double toSlab = phase < DiscFraction
                              ? std::min(DiscFraction - phase, phase) * voxelsPerPeriod
                              : std::max(DiscFraction - phase, phase - 1.0) * voxelsPerPeriod;
    return Intersection(Intersection(Spine.Distance(p), Outside(SpinalCanal.Distance(p))), toSlab);
}

double FacialBoneDistance(const Point& p) {
    double distance =
        Union(FaceShellDistance(p), Union(BrowRidge.Distance(p), Maxilla.Distance(p)));
    distance = Union(distance, Union(OrbitDistance(p, LeftEye), OrbitDistance(p, RightEye)));
    distance =
        Union(distance, Union(LeftZygomaticArch.Distance(p), RightZygomaticArch.Distance(p)));
    return Union(distance,
                 Union(Mandible.Distance(p), Union(LeftRamus.Distance(p), RightRamus.Distance(p))));
}

// Share of a voxel that lies inside a surface at this signed distance from the voxel's centre,
// like the partial-volume effect and blur of a scanner: a smooth step over BlendHalfWidth voxels
// to either side. Narrower steps leave rings of one voxel's depth on surfaces seen along the
// coarse u axis, since the viewer interpolates linearly and shades by central differences.
const double BlendHalfWidth = 2.0;

double Coverage(double distance) {
    const double inside =
        std::min(std::max((BlendHalfWidth - distance) / (2.0 * BlendHalfWidth), 0.0), 1.0);
    return inside * inside * (3.0 - 2.0 * inside);
}

// Tissues laid over each other front to back: each covers, by its coverage, what the ones added
// before it left uncovered, so a voxel on a boundary holds a mixture of both sides. Distances and
// nested mixtures are only evaluated while something is still uncovered.
class TissueMix {
public:
    template <typename DistanceOf> void Add(DistanceOf distanceOf, double density) {
        AddMixed(distanceOf, [density] { return density; });
    }

    template <typename DistanceOf, typename DensityOf>
    void AddMixed(DistanceOf distanceOf, DensityOf densityOf) {
        if (m_uncovered <= 0.0) {
            return;
        }
        const double coverage = Coverage(distanceOf());
        if (coverage <= 0.0) {
            return;
        }
        m_density += m_uncovered * coverage * densityOf();
        m_uncovered *= 1.0 - coverage;
    }

    double Finish(double background) const { return m_density + m_uncovered * background; }

private:
    double m_density = 0.0;
    double m_uncovered = 1.0;
};

// Inside the cranium, behind and above the face.
double CranialDensity(const Point& p) {
    TissueMix mix;
    mix.Add([&] { return Outside(Cranium.Distance(p, -SpongyBoneDepth)); }, CorticalBone);
    mix.Add([&] { return Outside(Cranium.Distance(p, -InnerTableDepth)); }, SpongyBone);
    mix.Add([&] { return Outside(Cranium.Distance(p, -FluidDepth)); }, CorticalBone);
    mix.Add(
        [&] { return Union(Below(p.w, BrainBottom), FaceRegionDistance(p, FaceWallThickness)); },
        CorticalBone);
    mix.Add([&] { return Outside(Cranium.Distance(p, -BrainDepth)); }, Fluid);
    mix.Add(
        [&] {
            return Union(Union(LeftVentricle.Distance(p), RightVentricle.Distance(p)),
                         ThirdVentricle.Distance(p));
        },
        Fluid);
    mix.Add([&] { return Cranium.Distance(p, -WhiteMatterDepth); }, WhiteMatter);
    return mix.Finish(GreyMatter);
}

double CranialRegionDistance(const Point& p) {
    const double withinVault =
        Intersection(Cranium.Distance(p, -OuterTableDepth), Above(p.w, SkullBaseBottom));
    return Intersection(withinVault, Outside(FaceRegionDistance(p, 0.0)));
}

// Most of the volume lies well away from the body; it is plain air and skips the shapes. The
// margin is larger than the blend's reach, so this changes no voxel.
bool FarOutsideBody(const Point& p) {
    const double marginVoxels = 2.0 * BlendHalfWidth;
    const double marginU = marginVoxels / VoxelsPerUnitU;
    const double marginV = marginVoxels / VoxelsPerUnitV;
    const double marginW = marginVoxels / VoxelsPerUnitW;
    return p.u < BodyBoundsLow.u - marginU || p.u > BodyBoundsHigh.u + marginU ||
           p.v < BodyBoundsLow.v - marginV || p.v > BodyBoundsHigh.v + marginV ||
           p.w < BodyBoundsLow.w - marginW;
}

double DensityAt(const Point& p) {
    if (FarOutsideBody(p)) {
        return Air;
    }
    TissueMix mix;
    mix.Add([&] { return Outside(BodyDistance(p, 0.0)); }, Air);
    mix.Add([&] { return Union(LeftNostril.Distance(p), RightNostril.Distance(p)); }, Air);
    mix.Add([&] { return Outside(BodyDistance(p, -SkinThickness)); }, Skin);
    mix.Add([&] { return AirSpaceDistance(p); }, Air);
    mix.Add([&] { return Union(LeftLens.Distance(p), RightLens.Distance(p)); }, Lens);
    mix.Add([&] { return Union(LeftEye.Distance(p), RightEye.Distance(p)); }, Eye);
    mix.Add([&] { return Union(UpperTeeth.Distance(p), LowerTeeth.Distance(p)); }, Teeth);
    mix.Add([&] { return FacialBoneDistance(p); }, CorticalBone);
    mix.Add([&] { return SpinalCanal.Distance(p); }, Muscle);
    mix.Add([&] { return SpineBoneDistance(p); }, SpongyBone);
    mix.Add([&] { return Outside(BodyDistance(p, -OuterTableDepth)); }, Fat);
    mix.AddMixed([&] { return CranialRegionDistance(p); }, [&] { return CranialDensity(p); });
    return mix.Finish(Muscle);
}

// xorshift32 (Marsaglia): a fixed sequence, one number per voxel.
class NoiseSource {
public:
    NoiseSource() : m_state(0x2545F491u) {}
    std::uint32_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

private:
    std::uint32_t m_state;
};

// Mild noise, uniform within 3 of the mixed density; air (2.5) thus stays within 0..5.
unsigned char NoisyDensity(double density, std::uint32_t random) {
    const double noise = static_cast<double>(random >> 8) / 16777216.0 * 6.0 - 3.0;
    const double rounded = std::floor(density + noise + 0.5);
    return static_cast<unsigned char>(std::min(std::max(rounded, 0.0), 255.0));
}

} // namespace

std::vector<unsigned char> HeadPhantom::Generate() {
    std::vector<unsigned char> voxels(VoxelCount);
    NoiseSource noise;
    std::size_t index = 0;
    for (int z = 0; z < Depth; ++z) {
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const Point centre{(x + 0.5) / Width, (y + 0.5) / Height, (z + 0.5) / Depth};
                voxels[index++] = NoisyDensity(DensityAt(centre), noise.Next());
            }
        }
    }
    return voxels;
}

} // namespace Corvane
