#pragma once

#include "FiniteValues.h"
#include "IntensityWindow.h"
#include "ProgressReporter.h"
#include "Scan.h"
#include "ViewerGridResampler.h"
#include "VolumeGeometry.h"

#include "corvane/volume/Volume.h"
#include "corvane/volume/VolumeLimits.h"

#include <array>

#include <string>

namespace Corvane {

// A scan as the viewer shows it: on its own grid, turned to the viewer's axes (x toward the
// patient's right, y toward the back, z toward the feet), either windowed to bytes (for the
// importer's files) or kept whole as codes over its full range of values (FullRange). A scan whose
// axes run along the viewer's is only reordered, voxel for voxel; an oblique one is resampled at
// its own spacing. A grid beyond the renderer's limits is coarsened by the smallest whole factor
// that fits, with the importer's anti-aliasing.
class ScanVolume {
public:
    // The grid along the viewer's axes that holds the scan's box, at the scan's spacing times
    // factor (voxels in the middle, the box's centre kept).
    static VolumeGeometry NativeGrid(const VolumeGeometry& source, int factor);
    // How many voxels along each of the viewer's axes the grid holds at the scan's spacing.
    static std::array<double, 3> NativeVoxels(const VolumeGeometry& source);
    // The smallest whole factor from 1 up by which the scan's grid fits; throws ImportError when
    // none does.
    static int ReductionFactor(const VolumeGeometry& source, const VolumeLimits& limits);
    // Whether every axis of the source runs along one of the viewer's.
    static bool AlongViewerAxes(const VolumeGeometry& source);

    // The codes over the scan's finite values and outsideValue, in Hounsfield units when
    // hounsfieldUnits: one byte, code = value - lowest, when the values are whole and span at most
    // 256 with the outside value (which then takes its nearest code); two bytes over lowest to
    // highest otherwise (one wide above a scan of one value). Throws ImportError when no value is
    // finite.
    static ValueMapping FullRange(const FiniteValues& values, float outsideValue,
                                  bool hounsfieldUnits);

    explicit ScanVolume(ProgressReporter& progress);

    // The volume, and in ReductionText one line when it had to be coarsened (empty otherwise).
    // Frees nothing of the scan.
    Volume Make(const Scan& scan, const IntensityWindow& window, float outsideValue,
                const VolumeLimits& limits);
    // Make, for a scan read for this alone: the scan's image is let go as soon as the bytes exist.
    Volume Take(Scan& scan, const IntensityWindow& window, float outsideValue,
                const VolumeLimits& limits);
    // The same at full precision: codes of the mapping's bytes, values beyond its range clamped.
    Volume Make(const Scan& scan, const ValueMapping& mapping, float outsideValue,
                const VolumeLimits& limits);
    Volume Take(Scan& scan, const ValueMapping& mapping, float outsideValue,
                const VolumeLimits& limits);
    // Take, for a scan read on a thread of its own while the viewer shows another: no progress bar,
    // the scan's warnings said on standard error at once.
    static Volume TakeInBackground(Scan& scan, const ValueMapping& mapping, float outsideValue,
                                   const VolumeLimits& limits);
    const std::string& ReductionText() const { return m_reductionText; }

private:
    // Code is unsigned char or unsigned short; encode turns a value into one.
    template <typename Code, typename Encode>
    Volume MakeCoded(const Scan& scan, Encode encode, const ValueMapping& mapping,
                     float outsideValue, const VolumeLimits& limits);
    template <typename Code, typename Encode>
    Volume Reordered(const Scan& scan, const VolumeGeometry& grid, Encode encode,
                     const ValueMapping& mapping);
    template <typename Code, typename Encode>
    Volume Resampled(const Scan& scan, const VolumeGeometry& grid, Encode encode,
                     const ValueMapping& mapping, float outsideValue);

    ProgressReporter& m_progress;
    std::string m_reductionText;
};

} // namespace Corvane
