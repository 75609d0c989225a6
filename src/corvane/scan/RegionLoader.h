#pragma once

#include "IntensityWindow.h"
#include "OmeZarrStore.h"
#include "RegionChoice.h"
#include "corvane/volume/Volume.h"
#include "corvane/volume/VolumeLimits.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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
                 const VolumeGeometry& shownGrid, const IntensityWindow& window, float outsideValue,
                 const VolumeLimits& limits);
    ~RegionLoader();
    RegionLoader(const RegionLoader&) = delete;
    RegionLoader& operator=(const RegionLoader&) = delete;

    const RegionChoice& Choice() const { return m_choice; }
    // How much of the region has been read, 0 to 1.
    double Fraction() const { return m_fraction; }
    // The region, once, when it is ready; empty before and after.
    std::optional<Region> Take();
    // Why the region could not be loaded, once it could not; empty otherwise.
    std::string Failure() const;
    void Cancel();

private:
    void Load(std::shared_ptr<const OmeZarrStore> store, VolumeGeometry shownGrid,
              IntensityWindow window, float outsideValue, VolumeLimits limits);

    RegionChoice m_choice;
    std::atomic<double> m_fraction;
    std::atomic<bool> m_cancelled;
    mutable std::mutex m_guard;
    std::optional<Region> m_region;
    std::string m_failure;
    std::thread m_thread;
};

} // namespace Corvane
