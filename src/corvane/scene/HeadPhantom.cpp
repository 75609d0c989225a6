/*
 * Fills a byte volume with a synthetic head made of ellipsoids, elliptic columns, arches and boxes
 * in the unit cube. Generate takes each voxel's centre, asks TissueAt what lies there and turns
 * the answer into a density with slight noise. TissueAt is a chain of tests in which the first
 * match wins, so the order of the tests, not the shapes alone, settles every overlap. The noise
 * starts from a fixed state on each call, so the result is repeatable.
 */
#include "corvane/scene/HeadPhantom.h"

#include <cmath>
#include <cstdint>

namespace Corvane {

namespace {

// Positions are in the viewer's model space, the unit cube: u across the face (x), v from the
// face to the back of the head (y), w from the top of the head down (z). Only +, -, *, / and
// sqrt are used, which IEEE arithmetic rounds the same way everywhere.
struct Point {
    double u;
    double v;
    double w;
};

struct Ellipsoid {
    Point centre;
    Point semiAxes;

    // Inside the ellipsoid whose semi-axes are grown by margin (shrunk when negative).
    bool Contains(const Point& p, double margin = 0.0) const {
        // The margin moves the surface by exactly that distance along the three axes and only
        // roughly so between them. A margin of exactly minus a semi-axis would divide by zero.
        const double du = (p.u - centre.u) / (semiAxes.u + margin);
        const double dv = (p.v - centre.v) / (semiAxes.v + margin);
        const double dw = (p.w - centre.w) / (semiAxes.w + margin);
        return du * du + dv * dv + dw * dw <= 1.0;
    }
};

// An elliptic cylinder along w, from top down to the bottom of the volume and beyond.
struct Column {
    double centreU;
    double centreV;
    double semiU;
    double semiV;
    double top;

    bool Contains(const Point& p, double margin = 0.0) const {
        const double du = (p.u - centreU) / (semiU + margin);
        const double dv = (p.v - centreV) / (semiV + margin);
        // w grows downwards, so a positive margin raises the top by being subtracted. There is no
        // lower limit.
        return p.w >= top - margin && du * du + dv * dv <= 1.0;
    }
};

enum class Tissue {
    Air,
    Skin,
    Fat,
    Muscle,
    Eye,
    Lens,
    Fluid,
    GreyMatter,
    WhiteMatter,
    CorticalBone,
    SpongyBone,
    Teeth
};

// NoisyDensity adds -3 to 3 to these values, so every tissue but Air needs a base from 3 to 252 to
// fit a byte; the highest here, 247, reaches 250.
unsigned char BaseDensity(Tissue tissue) {
    switch (tissue) {
    case Tissue::Air:
        return 0;
    case Tissue::Skin:
        return 118;
    case Tissue::Fat:
        return 68;
    case Tissue::Muscle:
        return 96;
    case Tissue::Eye:
        return 84;
    case Tissue::Lens:
        return 126;
    case Tissue::Fluid:
        return 40;
    case Tissue::GreyMatter:
        return 116;
    case Tissue::WhiteMatter:
        return 104;
    case Tissue::CorticalBone:
        return 240;
    case Tissue::SpongyBone:
        return 216;
    case Tissue::Teeth:
        return 247;
    }
    return 0;
}

const double SkinThickness = 0.012;
const double FatThickness = 0.010;

// The outline of the body.
const Ellipsoid Cranium{{0.5, 0.55, 0.37}, {0.25, 0.31, 0.32}};
const Ellipsoid Face{{0.5, 0.40, 0.58}, {0.19, 0.17, 0.22}};
// Brow and cheeks, in front of the eyes.
const Ellipsoid Midface{{0.5, 0.33, 0.47}, {0.17, 0.10, 0.14}};
const Ellipsoid Nose{{0.5, 0.235, 0.50}, {0.035, 0.045, 0.075}};
// Paired parts are written as 0.5 minus and 0.5 plus the same offset, which keeps the two sides
// mirrored about the middle of the face; change both together.
const Ellipsoid LeftEar{{0.5 - 0.25, 0.57, 0.43}, {0.02, 0.045, 0.075}};
const Ellipsoid RightEar{{0.5 + 0.25, 0.57, 0.43}, {0.02, 0.045, 0.075}};
const Column Neck{0.5, 0.58, 0.14, 0.15, 0.60};

// Layers of the cranial vault, as depths below the outline of the cranium.
const double OuterTableDepth = SkinThickness + FatThickness;
// Each depth is where its layer begins, so they must increase: outer bone from 0.022, spongy bone
// from 0.032, inner bone from 0.044, fluid from 0.052, grey matter from 0.058 and white matter
// from 0.085.
const double SpongyBoneDepth = 0.032;
const double InnerTableDepth = 0.044;
const double FluidDepth = 0.052;
const double BrainDepth = 0.058;
const double WhiteMatterDepth = 0.085;
// The brain stops at the skull base; the neck muscles lie below.
const double BrainBottom = 0.55;
// Between BrainBottom and this level lies a floor of bone 0.015 thick. The spine and its canal
// start at the same level, so they join the skull without a gap.
const double SkullBaseBottom = 0.565;

// The face occupies the front of the lower head: no vault and no brain there.
const double FaceBack = 0.42;
const double FaceTop = 0.38;
const double FaceWallThickness = 0.02;

const Ellipsoid LeftEye{{0.5 - 0.088, 0.31, 0.43}, {0.042, 0.042, 0.042}};
const Ellipsoid RightEye{{0.5 + 0.088, 0.31, 0.43}, {0.042, 0.042, 0.042}};
const Ellipsoid LeftLens{{0.5 - 0.088, 0.275, 0.43}, {0.014, 0.006, 0.014}};
const Ellipsoid RightLens{{0.5 + 0.088, 0.275, 0.43}, {0.014, 0.006, 0.014}};
const double OrbitThickness = 0.012;
const double OrbitRimDepth = 0.03;
const Ellipsoid LeftCheekbone{{0.5 - 0.125, 0.30, 0.495}, {0.04, 0.025, 0.03}};
const Ellipsoid RightCheekbone{{0.5 + 0.125, 0.30, 0.495}, {0.04, 0.025, 0.03}};

const Ellipsoid FrontalSinus{{0.5, 0.285, 0.345}, {0.055, 0.015, 0.022}};
const Ellipsoid NasalCavity{{0.5, 0.30, 0.505}, {0.016, 0.075, 0.065}};
const Ellipsoid LeftNostril{{0.5 - 0.012, 0.205, 0.55}, {0.009, 0.02, 0.012}};
const Ellipsoid RightNostril{{0.5 + 0.012, 0.205, 0.55}, {0.009, 0.02, 0.012}};
const Ellipsoid LeftMaxillarySinus{{0.5 - 0.075, 0.335, 0.53}, {0.04, 0.045, 0.045}};
const Ellipsoid RightMaxillarySinus{{0.5 + 0.075, 0.335, 0.53}, {0.04, 0.045, 0.045}};
const double SinusWallThickness = 0.008;

const Ellipsoid LeftVentricle{{0.5 - 0.045, 0.56, 0.30}, {0.022, 0.13, 0.045}};
const Ellipsoid RightVentricle{{0.5 + 0.045, 0.56, 0.30}, {0.022, 0.13, 0.045}};
const Ellipsoid ThirdVentricle{{0.5, 0.58, 0.40}, {0.008, 0.06, 0.04}};

const Column Spine{0.5, 0.64, 0.04, 0.045, SkullBaseBottom};
const Column SpinalCanal{0.5, 0.655, 0.016, 0.016, SkullBaseBottom};
const Column Airway{0.5, 0.52, 0.022, 0.018, 0.66};
const double VertebraStart = 0.60;
const double VertebraPitch = 0.055;
const double DiscFraction = 0.2;

// The dental arches and the jaw: bands of an ellipse in the horizontal plane, front half only.
struct Arch {
    double centreV;
    double radiusU;
    double radiusV;
    // The band's inner edge as a fraction of its outer radii; 0 fills the whole half ellipse, as
    // Mouth does.
    double innerFraction;
    double back;
    double top;
    double bottom;

    bool Contains(const Point& p) const {
        // The top is included and the bottom is not, so arches stacked on a shared level, such as
        // UpperTeeth ending and Mouth starting at 0.635, neither overlap nor leave a gap.
        if (p.w < top || p.w >= bottom || p.v >= back) {
            return false;
        }
        const double du = (p.u - 0.5) / radiusU;
        const double dv = (p.v - centreV) / radiusV;
        const double radius = du * du + dv * dv;
        // The value called radius is already squared, hence the squared fraction: for the teeth,
        // 0.7 gives a band from 0.49 to 1.
        return radius <= 1.0 && radius >= innerFraction * innerFraction;
    }
};

const Arch Maxilla{0.40, 0.125, 0.135, 0.55, 0.42, 0.565, 0.60};
const Arch UpperTeeth{0.40, 0.11, 0.12, 0.7, 0.40, 0.60, 0.635};
const Arch Mouth{0.40, 0.11, 0.12, 0.0, 0.40, 0.635, 0.645};
const Arch LowerTeeth{0.40, 0.11, 0.12, 0.7, 0.40, 0.645, 0.675};
const Arch Mandible{0.44, 0.15, 0.16, 0.8, 0.46, 0.675, 0.76};

bool InRange(double value, double low, double high) {
    return value >= low && value < high;
}

bool InMandibleRamus(const Point& p) {
    // Folding the distance from the middle plane lets one box describe both sides.
    const double side = std::fabs(p.u - 0.5);
    return InRange(side, 0.14, 0.165) && InRange(p.v, 0.42, 0.49) && InRange(p.w, 0.54, 0.72);
}

bool InZygomaticArch(const Point& p) {
    const double side = std::fabs(p.u - 0.5);
    return InRange(side, 0.165, 0.185) && InRange(p.v, 0.30, 0.46) && InRange(p.w, 0.455, 0.48);
}

// The margin applies to each part separately, so a point close to the surface of one part but deep
// inside another still counts as deep. That keeps skin and fat from running through the head where
// the parts overlap.
bool InBody(const Point& p, double margin) {
    return Cranium.Contains(p, margin) || Face.Contains(p, margin) || Midface.Contains(p, margin) ||
           Nose.Contains(p, margin) || LeftEar.Contains(p, margin) ||
           RightEar.Contains(p, margin) || Neck.Contains(p, margin);
}

bool InFaceRegion(const Point& p) {
    return p.v < FaceBack && p.w > FaceTop;
}

bool InAirSpace(const Point& p) {
    return FrontalSinus.Contains(p) || NasalCavity.Contains(p) || LeftMaxillarySinus.Contains(p) ||
           RightMaxillarySinus.Contains(p) || Mouth.Contains(p) || Airway.Contains(p);
}

// The bony socket behind each eye, open towards the face, and the rim around its opening.
bool InOrbit(const Point& p, const Ellipsoid& eye) {
    // v grows towards the back, so from just in front of the eye's centre backwards the socket is
    // a shell around the eye, 0.012 thick.
    if (p.v > eye.centre.v - 0.01) {
        return eye.Contains(p, OrbitThickness) && !eye.Contains(p);
    }
    if (p.v < eye.centre.v - OrbitRimDepth) {
        return false;
    }
    // In the short stretch between, v from 0.28 to 0.30 for these eyes, the rim is a ring seen
    // from the front, with radii 0.042 to 0.054. Using one semi-axis as the radius needs an eye
    // that is round in u and w.
    const double du = p.u - eye.centre.u;
    const double dw = p.w - eye.centre.w;
    const double radius = eye.semiAxes.u;
    const double distanceSquared = du * du + dw * dw;
    return distanceSquared >= radius * radius &&
           distanceSquared <= (radius + OrbitThickness) * (radius + OrbitThickness);
}

bool InSinusWall(const Point& p) {
    // The hollow is not cut out here: TissueAt tests the air spaces first, so only the wall around
    // them gets this far.
    return LeftMaxillarySinus.Contains(p, SinusWallThickness) ||
           RightMaxillarySinus.Contains(p, SinusWallThickness);
}

bool InSpineBone(const Point& p) {
    if (!Spine.Contains(p) || SpinalCanal.Contains(p)) {
        return false;
    }
    // Counts vertebrae from VertebraStart; the first fifth of each pitch is disc. At w 0.63 the
    // position is 0.545, which is bone; at 0.66 it is 1.09, whose fraction 0.09 is disc. The spine
    // begins above VertebraStart, where the position is negative, and floor still gives a fraction
    // from 0 to 1 there: -0.636 becomes 0.364.
    const double position = (p.w - VertebraStart) / VertebraPitch;
    return position - std::floor(position) >= DiscFraction;
}

bool InFacialBone(const Point& p) {
    return InOrbit(p, LeftEye) || InOrbit(p, RightEye) || LeftCheekbone.Contains(p) ||
           RightCheekbone.Contains(p) || InSinusWall(p) || Maxilla.Contains(p) ||
           Mandible.Contains(p) || InMandibleRamus(p) || InZygomaticArch(p);
}

Tissue BrainTissue(const Point& p) {
    // The ventricles come first because they reach through both kinds of brain matter.
    if (LeftVentricle.Contains(p) || RightVentricle.Contains(p) || ThirdVentricle.Contains(p)) {
        return Tissue::Fluid;
    }
    return Cranium.Contains(p, -WhiteMatterDepth) ? Tissue::WhiteMatter : Tissue::GreyMatter;
}

// Inside the cranium, behind and above the face.
Tissue CranialTissue(const Point& p) {
    // Peels the layers from the outside in: each test sees only points deeper than the one before,
    // so the tests must stay in order of depth. The caller has already ruled out anything
    // shallower than OuterTableDepth.
    if (!Cranium.Contains(p, -SpongyBoneDepth)) {
        return Tissue::CorticalBone;
    }
    if (!Cranium.Contains(p, -InnerTableDepth)) {
        return Tissue::SpongyBone;
    }
    if (!Cranium.Contains(p, -FluidDepth)) {
        return Tissue::CorticalBone;
    }
    // TissueAt keeps the face region itself out of here, so this leaves a wall of bone 0.02 thick
    // behind and above it, which closes the brain's space towards the face.
    const bool nearFace = p.v < FaceBack + FaceWallThickness && p.w > FaceTop - FaceWallThickness;
    if (p.w >= BrainBottom || nearFace) {
        return Tissue::CorticalBone;
    }
    if (!Cranium.Contains(p, -BrainDepth)) {
        return Tissue::Fluid;
    }
    return BrainTissue(p);
}

Tissue TissueAt(const Point& p) {
    // The nostrils are tested before the skin so that they open to the outside. The other air
    // spaces come after it, so skin closes over them.
    if (!InBody(p, 0.0) || LeftNostril.Contains(p) || RightNostril.Contains(p)) {
        return Tissue::Air;
    }
    if (!InBody(p, -SkinThickness)) {
        return Tissue::Skin;
    }
    if (InAirSpace(p)) {
        return Tissue::Air;
    }
    // The lenses lie inside the eyes, so testing the eyes first would hide them.
    if (LeftLens.Contains(p) || RightLens.Contains(p)) {
        return Tissue::Lens;
    }
    if (LeftEye.Contains(p) || RightEye.Contains(p)) {
        return Tissue::Eye;
    }
    if (UpperTeeth.Contains(p) || LowerTeeth.Contains(p)) {
        return Tissue::Teeth;
    }
    // Bone goes before fat, so a bone that comes close to the surface is not cut away by the fat
    // layer.
    if (InFacialBone(p)) {
        return Tissue::CorticalBone;
    }
    if (SpinalCanal.Contains(p)) {
        return Tissue::Muscle;
    }
    if (InSpineBone(p)) {
        return Tissue::SpongyBone;
    }
    if (!InBody(p, -OuterTableDepth)) {
        return Tissue::Fat;
    }
    // Ears, nose and neck outside the cranium fail the last test and end as Muscle, as do the
    // spine's discs, which lie below this level.
    if (p.w < SkullBaseBottom && !InFaceRegion(p) && Cranium.Contains(p, -OuterTableDepth)) {
        return CranialTissue(p);
    }
    return Tissue::Muscle;
}

// xorshift32 (Marsaglia): a fixed sequence, one number per voxel.
class NoiseSource {
public:
    // The state must not start at zero, since shifts and exclusive ors would keep it there; from
    // any other start it never reaches zero.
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

// Mild noise: air stays within 0..5, tissue within 3 of its base density.
unsigned char NoisyDensity(Tissue tissue, std::uint32_t random) {
    const int base = BaseDensity(tissue);
    // If the shifted number is 12, 12 % 7 - 3 is 2, and Skin becomes 120.
    const int noise = static_cast<int>((random >> 8) % 7u) - 3;
    // Air has base 0, where a negative noise value would wrap round to a bright voxel.
    if (tissue == Tissue::Air) {
        return static_cast<unsigned char>((random >> 8) % 6u);
    }
    return static_cast<unsigned char>(base + noise);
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
                // One number is drawn whatever the tissue, so changing a shape alters only the
                // voxels whose tissue changes. The index is not checked: VoxelCount must equal
                // Width * Height * Depth.
                voxels[index++] = NoisyDensity(TissueAt(centre), noise.Next());
            }
        }
    }
    return voxels;
}

} // namespace Corvane
