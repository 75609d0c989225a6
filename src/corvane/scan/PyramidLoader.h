#pragma once

#include "OmeZarrStore.h"

#include "corvane/volume/ValueMapping.h"
#include "corvane/volume/Volume.h"
#include "corvane/volume/VolumeLimits.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Corvane {

// Loads one level of a pyramid as the viewer's volume, its codes with the mapping of the level
// shown first, on a thread of its own (its chunks decoded
// on every core) while the viewer goes on showing another. Destroying it, or Cancel, stops the
// read within a chunk and waits for the thread.
class PyramidLoader {
public:
    PyramidLoader(std::shared_ptr<const OmeZarrStore> store, std::size_t level,
                  const ValueMapping& mapping, float outsideValue, const VolumeLimits& limits);
    ~PyramidLoader();
    PyramidLoader(const PyramidLoader&) = delete;
    PyramidLoader& operator=(const PyramidLoader&) = delete;

    std::size_t Level() const { return m_level; }
    // How much of the level has been read, 0 to 1.
    double Fraction() const { return m_fraction; }
    // The volume, once, when it is ready; empty before and after.
    std::optional<Volume> Take();
    // Why the level could not be loaded, once it could not; empty otherwise.
    std::string Failure() const;
    void Cancel();

private:
    void Load(std::shared_ptr<const OmeZarrStore> store, ValueMapping mapping, float outsideValue,
              VolumeLimits limits);

    std::size_t m_level;
    std::atomic<double> m_fraction;
    std::atomic<bool> m_cancelled;
    mutable std::mutex m_guard;
    std::optional<Volume> m_volume;
    std::string m_failure;
    std::thread m_thread;
};

} // namespace Corvane
