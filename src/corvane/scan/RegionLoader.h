#pragma once

#include "BackgroundLoad.h"
#include "OmeZarrStore.h"
#include "RegionChoice.h"
#include "corvane/volume/ValueMapping.h"
#include "corvane/volume/Volume.h"
#include "corvane/volume/VolumeLimits.h"

#include <memory>
#include <optional>
#include <string>

namespace Corvane {

// Loads the region of a pyramid level that a RegionChoice names, as the viewer's volume, on a
// thread of its own (its chunks decoded on every core) while the viewer goes on showing the volume
// of the shown grid. Destroying it, or Cancel, stops the read within a chunk and waits for the
// thread.
class RegionLoader {
public:
    struct Region {
        Volume volume;
        // Where the volume lies within the shown grid (RegionChoice::Placement).
        std::array<RegionChoice::Fractions, 2> placement;
    };

    RegionLoader(std::shared_ptr<const OmeZarrStore> store, const RegionChoice& choice,
                 const VolumeGeometry& shownGrid, const ValueMapping& mapping, float outsideValue,
                 const VolumeLimits& limits);

    const RegionChoice& Choice() const { return m_choice; }
    // How much of the region has been read, 0 to 1.
    double Fraction() const { return m_load.Fraction(); }
    // The region, once, when it is ready; empty before and after.
    std::optional<Region> Take() { return m_load.Take(); }
    // Whether the region waits to be taken.
    bool Ready() const { return m_load.Ready(); }
    // Why the region could not be loaded, once it could not; empty otherwise.
    std::string Failure() const { return m_load.Failure(); }
    void Cancel() { m_load.Cancel(); }
    // Whether the read stopped within patience; one that did not must be leaked, at exit only.
    bool StopWithin(std::chrono::milliseconds patience) { return m_load.StopWithin(patience); }

private:
    RegionChoice m_choice;
    BackgroundLoad<Region> m_load;
};

} // namespace Corvane
