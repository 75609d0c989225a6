#include "RegionLoader.h"

#include "ProgressReporter.h"
#include "ScanVolume.h"

#include <iostream>

namespace Corvane {

RegionLoader::RegionLoader(std::shared_ptr<const OmeZarrStore> store, const RegionChoice& choice,
                           const VolumeGeometry& shownGrid, const IntensityWindow& window,
                           float outsideValue, const VolumeLimits& limits)
    : m_choice(choice), m_fraction(0.0), m_cancelled(false) {
    m_thread = std::thread(&RegionLoader::Load, this, std::move(store), shownGrid, window,
                           outsideValue, limits);
}

RegionLoader::~RegionLoader() {
    Cancel();
}

void RegionLoader::Cancel() {
    m_cancelled = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::optional<RegionLoader::Region> RegionLoader::Take() {
    const std::lock_guard<std::mutex> lock(m_guard);
    std::optional<Region> region;
    region.swap(m_region);
    return region;
}

std::string RegionLoader::Failure() const {
    const std::lock_guard<std::mutex> lock(m_guard);
    return m_failure;
}

void RegionLoader::Load(std::shared_ptr<const OmeZarrStore> store, VolumeGeometry shownGrid,
                        IntensityWindow window, float outsideValue, VolumeLimits limits) {
    try {
        Scan scan = store->Read(m_choice.Level(), m_choice.Box(), [this](double fraction) {
            m_fraction = fraction;
            return !m_cancelled;
        });
        if (m_cancelled) {
            return;
        }
        for (const std::string& warning : scan.warnings) {
            std::cerr << "corvane: " << warning << std::endl;
        }
        const VolumeGeometry region =
            RegionChoice::Region(store->Levels()[m_choice.Level()].geometry, m_choice.Box());
        // Where ScanVolume puts the region's voxels.
        const VolumeGeometry grid =
            ScanVolume::NativeGrid(region, ScanVolume::ReductionFactor(region, limits));
        ProgressReporter silent(false);
        ScanVolume scanVolume(silent);
        Volume volume = scanVolume.Take(scan, window, outsideValue, limits);
        const std::lock_guard<std::mutex> lock(m_guard);
        m_region = Region{std::move(volume), RegionChoice::Placement(grid, shownGrid)};
    } catch (const std::exception& failure) {
        const std::lock_guard<std::mutex> lock(m_guard);
        m_failure = failure.what();
    }
}

} // namespace Corvane
