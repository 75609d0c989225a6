#pragma once

#include "corvane/scene/TransferTable.h"
#include "corvane/scene/WindowLevel.h"
#include "corvane/volume/ValueMapping.h"
#include "corvane/volume/Volume.h"
#include "corvane/volume/VolumeLimits.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace Corvane {

// Where the viewer's volume comes from when it is not the default volume file, and who hears how
// far the start-up has come. Errors are thrown as std::exception with a one-line text.
class IVolumeSource {
public:
    virtual ~IVolumeSource() = default;

    // The volume to show, within limits. Called once, with the window's context current and a
    // loading frame on the screen.
    virtual Volume Load(const VolumeLimits& limits) = 0;
    // The table the volume is first shown with, and the one the reset key returns to.
    virtual TransferTable StartTable() const = 0;
    // Where the default density window starts (50 to 255): those bytes as the volume would be
    // windowed to them, in the volume's units. Empty: the volume's own codes are those bytes.
    virtual std::optional<ValueMapping> WindowedBytes() const { return std::nullopt; }
    // The slice views' start window in the volume's units; none: they show the density window.
    virtual std::optional<WindowLevel> SliceWindow() const { return std::nullopt; }
    // The maximum-intensity projection's start window in the volume's units when one is asked for
    // (--window); none keeps Scene's.
    virtual std::optional<WindowLevel> ProjectionWindow() const { return std::nullopt; }
    // How many bytes a voxel of the volumes Load makes holds, for the memory the textures take.
    virtual int BytesPerVoxel() const { return 1; }
    // Around the building of the renderer's textures from the volume.
    virtual void BuildingTextures() = 0;
    virtual void Ready() = 0;
    // What the viewer may hold, textures included: Load's limits follow from it.
    virtual std::size_t MemoryBudget() const = 0;
    // Whether a finer volume is still coming in.
    virtual bool Loading() const { return false; }
    // A finer volume of the same scan that has come in since Load, once; empty otherwise. A finer
    // volume may start coming in only once this is first asked.
    virtual std::optional<Volume> TakeFinerVolume() { return std::nullopt; }
    // Whether TakeFinerVolume would hand a volume over now: the viewer, waiting for input, asks
    // for a frame when one lands.
    virtual bool FinerVolumeArrived() const { return false; }
    // A part of the scan in more detail than the volume shown: its voxels, and where its outer
    // faces lie in the volume as fractions 0 to 1 along the volume's axes.
    struct Detail {
        Volume volume;
        std::array<double, 3> low;
        std::array<double, 3> high;
    };
    // Asks for the part within low to high (fractions of the volume along its axes) in more
    // detail than the volume shows, where the source has more; the whole volume asks for nothing.
    // A request replaces the one before, and whatever came of it.
    virtual void RequestDetail(const std::array<double, 3>& /*low*/,
                               const std::array<double, 3>& /*high*/) {}
    // The detail last asked for, once, when it has come in; empty otherwise.
    virtual std::optional<Detail> TakeDetail() { return std::nullopt; }
    // Whether TakeDetail would hand the detail over now.
    virtual bool DetailArrived() const { return false; }
    // Whether the detail last asked for is still to come (it may also fail).
    virtual bool DetailLoading() const { return false; }
    // Where a point of the volume shown lies in the scan: the scan's own voxel nearest to it (on
    // the scan's grid as read, whatever the volume's resampling), that voxel's centre in the
    // patient (millimetres, LPS) and in the volume shown (a continuous voxel index, which the
    // value is read at).
    struct Place {
        std::array<long long, 3> voxel;
        std::array<double, 3> patient;
        std::array<double, 3> inVolume;
    };
    // point: a continuous voxel index of the whole volume shown. Empty when the source knows no
    // scan grid (the default) or the point lies outside the scan's voxels.
    virtual std::optional<Place> PlaceOf(const std::array<double, 3>& /*point*/) const {
        return std::nullopt;
    }
    // One line about what is shown and what is coming in; empty when there is nothing to say.
    // Called from the drawing thread while volumes come in on others.
    virtual std::string StatusText() const { return std::string(); }
};

} // namespace Corvane
