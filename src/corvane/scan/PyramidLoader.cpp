#include "PyramidLoader.h"

#include "ProgressReporter.h"
#include "ScanVolume.h"

#include <iostream>

namespace Corvane {

PyramidLoader::PyramidLoader(std::shared_ptr<const OmeZarrStore> store, std::size_t level,
                             const ValueMapping& mapping, float outsideValue,
                             const VolumeLimits& limits)
    : m_level(level), m_fraction(0.0), m_cancelled(false) {
    m_thread =
        std::thread(&PyramidLoader::Load, this, std::move(store), mapping, outsideValue, limits);
}

PyramidLoader::~PyramidLoader() {
    Cancel();
}

void PyramidLoader::Cancel() {
    m_cancelled = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::optional<Volume> PyramidLoader::Take() {
    const std::lock_guard<std::mutex> lock(m_guard);
    std::optional<Volume> volume;
    volume.swap(m_volume);
    return volume;
}

std::string PyramidLoader::Failure() const {
    const std::lock_guard<std::mutex> lock(m_guard);
    return m_failure;
}

void PyramidLoader::Load(std::shared_ptr<const OmeZarrStore> store, ValueMapping mapping,
                         float outsideValue, VolumeLimits limits) {
    try {
        Scan scan = store->ReadLevel(m_level, [this](double fraction) {
            m_fraction = fraction;
            return !m_cancelled;
        });
        if (m_cancelled) {
            return;
        }
        for (const std::string& warning : scan.warnings) {
            std::cerr << "corvane: " << warning << std::endl;
        }
        ProgressReporter silent(false);
        ScanVolume scanVolume(silent);
        Volume volume = scanVolume.Take(scan, mapping, outsideValue, limits);
        const std::lock_guard<std::mutex> lock(m_guard);
        m_volume = std::move(volume);
    } catch (const std::exception& failure) {
        const std::lock_guard<std::mutex> lock(m_guard);
        m_failure = failure.what();
    }
}

} // namespace Corvane
