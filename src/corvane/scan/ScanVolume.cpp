/*
 * Turns a scan's image into a Volume of one- or two-byte codes on a grid along the viewer's axes.
 * Make picks the encoder, and MakeCoded derives the source geometry, the reduction factor and the
 * grid, then hands over to Reordered or Resampled, which fill the byte buffer. The static geometry
 * functions build on each other: NativeVoxels feeds NativeGrid, and ReductionFactor tries
 * NativeGrid at different factors until it has the smallest that fits. Take adds the release of
 * the scan's image after Make. The members are the progress reporter and the reduction text, which
 * each Make rewrites.
 */
#include "ScanVolume.h"

#include "ImportError.h"
#include "ProgressReporter.h"
#include "TwoCores.h"
#include "ViewerGrid.h"
#include "ViewerGridResampler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>
#include <sstream>
#include <vector>

namespace Corvane {

namespace {

// Farther than this from 1 and an axis counts as oblique: about a quarter of a degree.
const double AlignedCosine = 1.0 - 1.0e-5;

// Between unit vectors this is the cosine of their angle: near 1 or -1 when they run along one
// line, negative when they point opposite ways. The alignment test uses the size, Reordered the
// sign.
double Dot(const VolumeGeometry::Vector& a, const VolumeGeometry::Vector& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The source axis that runs most nearly along the viewer's axis.
std::size_t NearestSourceAxis(const VolumeGeometry& source, const VolumeGeometry::Vector& axis) {
    // The comparison is strict, so on a tie the lower source axis wins. Absolute values make an
    // axis that runs the opposite way count as just as near.
    std::size_t nearest = 0;
    for (std::size_t candidate = 1; candidate < 3; ++candidate) {
        if (std::abs(Dot(source.axes[candidate], axis)) >
            std::abs(Dot(source.axes[nearest], axis))) {
            nearest = candidate;
        }
    }
    return nearest;
}

// Takes doubles because the counts from NativeVoxels are not yet rounded up and may be fractional
// for an oblique scan.
std::string VoxelsText(const std::array<double, 3>& voxels) {
    std::ostringstream text;
    text << voxels[0] << " x " << voxels[1] << " x " << voxels[2];
    return text.str();
}

std::string SizeText(const std::array<std::size_t, 3>& size) {
    return std::to_string(size[0]) + " x " + std::to_string(size[1]) + " x " +
           std::to_string(size[2]);
}

// The narrowing to int relies on the grid having passed Fits, which holds each side to
// largestSide; MakeCoded only passes on grids built with a factor from ReductionFactor.
Volume::Size VolumeSize(const VolumeGeometry& grid) {
    return {static_cast<int>(grid.size[0]), static_cast<int>(grid.size[1]),
            static_cast<int>(grid.size[2])};
}

Volume::Spacing VolumeSpacing(const VolumeGeometry& grid) {
    return {static_cast<float>(grid.spacing[0]), static_cast<float>(grid.spacing[1]),
            static_cast<float>(grid.spacing[2])};
}

// The sides are tested first, so the product is only formed from sides already within largestSide
// and not from the huge ones an extreme scan can give.
bool Fits(const VolumeGeometry& grid, const VolumeLimits& limits) {
    const auto side = static_cast<std::size_t>(limits.largestSide);
    return grid.size[0] <= side && grid.size[1] <= side && grid.size[2] <= side &&
           grid.size[0] * grid.size[1] * grid.size[2] <= limits.largestVoxelCount;
}

} // namespace

// Stops at the first viewer axis whose best source axis is still too far off. An axis running
// backwards passes, because Reordered can walk it from its end.
bool ScanVolume::AlongViewerAxes(const VolumeGeometry& source) {
    for (const VolumeGeometry::Vector& axis : ViewerGrid::Axes()) {
        const std::size_t nearest = NearestSourceAxis(source, axis);
        if (std::abs(Dot(source.axes[nearest], axis)) < AlignedCosine) {
            return false;
        }
    }
    return true;
}

// Rounds the voxel count up, so the grid covers the scan's box and any excess is shared between
// both ends. For a box from 0 to 10 at spacing 1 and factor 4, ceil(10 / 4) gives 3 voxels of 4;
// the centre is 5, the first voxel lies at 5 - 0.5 * 2 * 4 = 1, and the voxels at 1, 5 and 9 cover
// -1 to 11.
VolumeGeometry ScanVolume::NativeGrid(const VolumeGeometry& source, int factor) {
    const std::array<VolumeGeometry::Vector, 3> axes = ViewerGrid::Axes();
    const auto [lowest, highest] = ViewerGrid::ExtentAlongAxes(source);
    const std::array<double, 3> voxels = NativeVoxels(source);
    VolumeGeometry grid;
    grid.axes = axes;
    grid.origin = {0.0, 0.0, 0.0};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double sourceSpacing = source.spacing[NearestSourceAxis(source, axes[axis])];
        // NativeVoxels returns at least 1, so the size is at least 1 for any positive factor and
        // the unsigned size - 1 below cannot wrap around.
        grid.size[axis] = static_cast<std::size_t>(std::ceil(voxels[axis] / factor));
        grid.spacing[axis] = sourceSpacing * factor;
        const double centre = 0.5 * (lowest[axis] + highest[axis]);
        const double firstVoxel =
            centre - 0.5 * static_cast<double>(grid.size[axis] - 1) * grid.spacing[axis];
        // firstVoxel is a distance along one viewer axis; adding up the three axes scaled by
        // theirs gives the first voxel's centre as a point in space.
        for (std::size_t component = 0; component < 3; ++component) {
            grid.origin[component] += firstVoxel * axes[axis][component];
        }
    }
    return grid;
}

// The counts stay fractional so that NativeGrid can divide by the factor before rounding up.
// Rounding to millionths matters there: 512.0000000001 would become 513 voxels, but is 512 here. A
// box thinner than one voxel still counts as one.
std::array<double, 3> ScanVolume::NativeVoxels(const VolumeGeometry& source) {
    const std::array<VolumeGeometry::Vector, 3> axes = ViewerGrid::Axes();
    const auto [lowest, highest] = ViewerGrid::ExtentAlongAxes(source);
    std::array<double, 3> voxels{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double extent = highest[axis] - lowest[axis];
        const double sourceSpacing = source.spacing[NearestSourceAxis(source, axes[axis])];
        // Rounded first: an aligned scan's extent is its voxel count times its spacing, give or
        // take the last bits.
        voxels[axis] = std::max(1.0, std::round(extent / sourceSpacing * 1.0e6) / 1.0e6);
    }
    return voxels;
}

// The grid shrinks as the factor grows, so the smallest factor that fits is found by bisection
// between what the longest side alone demands and the factor that leaves one voxel per axis; an
// oblique scan with very unequal spacing can demand a factor in the billions.
int ScanVolume::ReductionFactor(const VolumeGeometry& source, const VolumeLimits& limits) {
    const std::array<double, 3> voxels = NativeVoxels(source);
    const double longest = std::max({voxels[0], voxels[1], voxels[2]});
    // The bounds are doubles because they may exceed what an int holds; they are capped at this
    // before any cast to the int that NativeGrid takes.
    const double largestFactor = std::numeric_limits<int>::max();
    // A longest side of 3000 with a limit of 2048 needs at least ceil(1.46) = 2, so smaller
    // factors are not tried. At the upper bound, ceil(longest), each axis shrinks to one voxel.
    double low = std::max(1.0, std::ceil(longest / limits.largestSide));
    double high = std::ceil(longest);
    const auto fits = [&](double factor) {
        return Fits(NativeGrid(source, static_cast<int>(factor)), limits);
    };
    // The largest usable factor is tested before the search. If even that does not fit, no smaller
    // one can, and the bisection would end on a factor that was never shown to fit.
    if (low > largestFactor || limits.largestVoxelCount == 0 ||
        !fits(std::min(high, largestFactor))) {
        throw ImportError(
            "the scan (" + VoxelsText(voxels) +
            " voxels) is too large to show even reduced: the renderer takes at most " +
            std::to_string(limits.largestSide) + " voxels along an axis and " +
            std::to_string(limits.largestVoxelCount) + " in all");
    }
    high = std::min(high, largestFactor);
    // high is a factor known to fit, and those below low are known not to. With 1000 voxels per
    // axis and a limit of 256 million in all, the search starts from 1 and 1000 and halves high
    // down to 2 (125 million voxels); then 1 fails with 1000 million, low becomes 2 and the loop
    // ends.
    while (low < high) {
        const double middle = std::floor(0.5 * (low + high));
        if (fits(middle)) {
            high = middle;
        } else {
            low = middle + 1.0;
        }
    }
    return static_cast<int>(low);
}

ScanVolume::ScanVolume(ProgressReporter& progress) : m_progress(progress) {}

ValueMapping ScanVolume::FullRange(const FiniteValues& values, float outsideValue,
                                   bool hounsfieldUnits) {
    if (values.Count() == 0) {
        throw ImportError("the scan holds no finite value");
    }
    const std::string unit = hounsfieldUnits ? "HU" : "";
    // A scan of at most 256 whole values, such as any 8-bit scan, is exact in bytes: half the
    // memory and textures of words, every value its own code and its own table entry. The outside
    // value (a quantile window's low end may lie between two values) takes the nearest code.
    const double outside = outsideValue;
    // Floor and ceiling widen the range to whole numbers around a fractional outside value, so
    // 12.5 beside values 0 to 255 leaves the range at 0 to 255.
    const double wholeLow = std::min(values.Low(), std::floor(outside));
    const double wholeHigh = std::max(values.High(), std::ceil(outside));
    const int highestByte = ValueMapping::HighestCodeFor(1);
    if (values.Whole() && wholeHigh - wholeLow <= highestByte) {
        // The range runs the full width of a byte, even past the highest value, so that one code
        // step is exactly one unit.
        return ValueMapping(1, wholeLow, wholeLow + highestByte, unit);
    }
    const double low = std::min(values.Low(), outside);
    const double high = std::max(values.High(), outside);
    // When the values and the outside value are all the same, such as 0.5, the range becomes 0.5
    // to 1.5, since one of zero width could not be divided into codes.
    return ValueMapping(2, low, high > low ? high : low + 1.0, unit);
}

Volume ScanVolume::Make(const Scan& scan, const IntensityWindow& window, float outsideValue,
                        const VolumeLimits& limits) {
    return MakeCoded<unsigned char>(
        scan, [&window](float value) { return window.Map(value); }, ValueMapping(), outsideValue,
        limits);
}

// The code type has to agree with the mapping's bytes per voxel, because the buffer is sized by
// the type while the finished Volume carries the mapping.
Volume ScanVolume::Make(const Scan& scan, const ValueMapping& mapping, float outsideValue,
                        const VolumeLimits& limits) {
    if (mapping.BytesPerVoxel() == 1) {
        return MakeCoded<unsigned char>(
            scan,
            [&mapping](float value) { return static_cast<unsigned char>(mapping.CodeOf(value)); },
            mapping, outsideValue, limits);
    }
    return MakeCoded<unsigned short>(
        scan,
        [&mapping](float value) { return static_cast<unsigned short>(mapping.CodeOf(value)); },
        mapping, outsideValue, limits);
}

template <typename Code, typename Encode>
Volume ScanVolume::MakeCoded(const Scan& scan, Encode encode, const ValueMapping& mapping,
                             float outsideValue, const VolumeLimits& limits) {
    const VolumeGeometry source = ViewerGridResampler::GeometryOf(*scan.voxels.Base());
    const int factor = ReductionFactor(source, limits);
    const VolumeGeometry grid = NativeGrid(source, factor);
    // Cleared for each volume, so that one that needed no reduction does not keep the text of an
    // earlier call.
    m_reductionText.clear();
    if (factor > 1) {
        m_reductionText = "the scan's " + SizeText(NativeGrid(source, 1).size) +
                          " voxels exceed the renderer's limits (" +
                          std::to_string(limits.largestSide) + " along an axis, " +
                          std::to_string(limits.largestVoxelCount) + " in all): reduced by " +
                          std::to_string(factor) + " to " + SizeText(grid.size);
    }
    // A reduced grid goes to the resampler even when the axes are aligned, because its voxels no
    // longer match the source's one to one.
    if (factor == 1 && AlongViewerAxes(source)) {
        return Reordered<Code>(scan, grid, encode, mapping);
    }
    return Resampled<Code>(scan, grid, encode, mapping, outsideValue);
}

// If Make throws, the scan still has its image; after success it is left without voxels, so
// nothing may read them from it again.
Volume ScanVolume::Take(Scan& scan, const IntensityWindow& window, float outsideValue,
                        const VolumeLimits& limits) {
    const Volume made = Make(scan, window, outsideValue, limits);
    scan.voxels = ScanVoxels();
    // Made while the image was alive, the bytes lie beyond it; copied, they move into the space
    // the image left, so that the textures made next reuse its pages instead of fresh ones.
    return made.Copy();
}

Volume ScanVolume::Take(Scan& scan, const ValueMapping& mapping, float outsideValue,
                        const VolumeLimits& limits) {
    const Volume made = Make(scan, mapping, outsideValue, limits);
    scan.voxels = ScanVoxels();
    return made.Copy();
}

Volume ScanVolume::TakeInBackground(Scan& scan, const ValueMapping& mapping, float outsideValue,
                                    const VolumeLimits& limits) {
    for (const std::string& warning : scan.warnings) {
        std::cerr << "corvane: " << warning << std::endl;
    }
    // The ScanVolume below keeps a reference to this reporter, so it must be a named object that
    // lives until Take returns. The ScanVolume is a temporary, so its reduction text is not passed
    // on.
    ProgressReporter silent(false);
    return ScanVolume(silent).Take(scan, mapping, outsideValue, limits);
}

// Voxel for voxel: each viewer axis walks one source axis, forwards or backwards.
template <typename Code, typename Encode>
Volume ScanVolume::Reordered(const Scan& scan, const VolumeGeometry& grid, Encode encode,
                             const ValueMapping& mapping) {
    const VolumeGeometry source = ViewerGridResampler::GeometryOf(*scan.voxels.Base());
    // The source buffer runs fastest along x: a 512 x 512 slice gives steps of 1, 512 and 262144
    // between neighbours along x, y and z.
    const std::size_t sourceStrides[3] = {1, source.size[0], source.size[0] * source.size[1]};
    // For each viewer axis, the buffer offset that each index contributes; a voxel's place in the
    // source is the sum of its three. Swapped and reversed axes are settled here, which leaves the
    // copying loop with additions only. A backwards axis of 4 voxels along source x gets 3, 2, 1,
    // 0.
    std::array<std::vector<std::size_t>, 3> offsets;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const std::size_t from = NearestSourceAxis(source, grid.axes[axis]);
        const bool backwards = Dot(source.axes[from], grid.axes[axis]) < 0.0;
        const std::size_t count = grid.size[axis];
        for (std::size_t index = 0; index < count; ++index) {
            const std::size_t sourceIndex = backwards ? count - 1 - index : index;
            offsets[axis].push_back(sourceIndex * sourceStrides[from]);
        }
    }
    const Volume::Size size = VolumeSize(grid);
    boost::shared_array<unsigned char> bytes(
        new unsigned char[Volume::VoxelCount(size) * sizeof(Code)]);
    // Codes are written in the machine's own byte order. An array of unsigned char from new is
    // aligned well enough for two-byte codes.
    Code* const codes = reinterpret_cast<Code*>(bytes.get());
    const std::size_t sliceVoxels = grid.size[0] * grid.size[1];
    // This core reports the progress of its own half.
    const auto reorderSlices = [&](const auto* values, std::size_t firstZ, std::size_t endZ,
                                   bool reporting) {
        // Each half starts at its own first slice and writes only up to its end, so the two never
        // write the same voxel.
        Code* out = codes + firstZ * sliceVoxels;
        for (std::size_t z = firstZ; z < endZ; ++z) {
            if (reporting) {
                m_progress.Report("Preparing", static_cast<double>(z - firstZ) /
                                                   static_cast<double>(endZ - firstZ));
            }
            for (std::size_t y = 0; y < grid.size[1]; ++y) {
                const auto* line = values + offsets[2][z] + offsets[1][y];
                // x is already an offset into the source, not a viewer index, so it may step by
                // whole rows or slices, or run downwards.
                for (const std::size_t x : offsets[0]) {
                    *out++ = encode(static_cast<float>(line[x]));
                }
            }
        }
    };
    // The voxel type is resolved once, outside the loops, so the inner loop is compiled for each
    // type instead of choosing per voxel.
    scan.voxels.Visit([&](const auto& image) {
        TwoCores::Split(grid.size[2], [&](std::size_t firstZ, std::size_t endZ, bool reporting) {
            reorderSlices(image.GetBufferPointer(), firstZ, endZ, reporting);
        });
    });
    m_progress.Finish();
    return Volume(size, VolumeSpacing(grid), bytes, mapping);
}

template <typename Code, typename Encode>
Volume ScanVolume::Resampled(const Scan& scan, const VolumeGeometry& grid, Encode encode,
                             const ValueMapping& mapping, float outsideValue) {
    const Volume::Size size = VolumeSize(grid);
    boost::shared_array<unsigned char> bytes(
        new unsigned char[Volume::VoxelCount(size) * sizeof(Code)]);
    Code* const codes = reinterpret_cast<Code*>(bytes.get());
    ViewerGridResampler resampler(m_progress);
    // The resampler hands over runs of values, where first is the run's position in the grid.
    // Encoding each run on arrival means no second grid of floats is held here. The outside value
    // is given in the scan's units, not as a code.
    resampler.Resample(scan.voxels, grid, outsideValue,
                       [&](const float* values, std::size_t first, std::size_t count) {
                           std::transform(values, values + count, codes + first, encode);
                       });
    return Volume(size, VolumeSpacing(grid), bytes, mapping);
}

} // namespace Corvane
