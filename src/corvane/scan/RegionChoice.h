#pragma once

#include "VolumeGeometry.h"
#include "ZarrArray.h"
#include "corvane/volume/VolumeLimits.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace Corvane {

// What of a pyramid shows a crop box in full detail: the finest level whose voxels within the box
// fit the renderer's limits and the memory budget while the volume shown stays, and the box of
// those voxels in the level's own index axes. The crop box is given as the viewer gives it:
// fractions 0 to 1 of the shown volume's grid along the viewer's axes, whatever the order and the
// direction of the level's axes.
class RegionChoice {
public:
    using Fractions = std::array<double, 3>;

    // levels: the pyramid's geometries, finest first; shownGrid: the viewer's grid of the volume
    // shown (ScanVolume::NativeGrid of its level). Empty when no level's region fits.
    static std::optional<RegionChoice> For(const std::vector<VolumeGeometry>& levels,
                                           const VolumeGeometry& shownGrid, const Fractions& low,
                                           const Fractions& high, std::size_t budgetBytes,
                                           const VolumeLimits& limits,
                                           std::size_t textureBytesPerVoxel,
                                           std::size_t codeBytesPerVoxel);
    // Every voxel of level whose span meets the crop box, within the level.
    static ZarrArray::Box BoxAt(const VolumeGeometry& level, const VolumeGeometry& shownGrid,
                                const Fractions& low, const Fractions& high);

    // The geometry of a box of a level's voxels.
    static VolumeGeometry Region(const VolumeGeometry& level, const ZarrArray::Box& box);
    // Where a grid along the viewer's axes lies within the shown grid: its outer faces as
    // fractions 0 to 1 of the shown grid's box, lower and upper.
    static std::array<Fractions, 2> Placement(const VolumeGeometry& grid,
                                              const VolumeGeometry& shownGrid);

    std::size_t Level() const { return m_level; }
    const ZarrArray::Box& Box() const { return m_box; }

private:
    RegionChoice(std::size_t level, const ZarrArray::Box& box);

    std::size_t m_level;
    ZarrArray::Box m_box;
};

} // namespace Corvane
