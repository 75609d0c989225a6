#pragma once

#include "BackgroundLoad.h"
#include "OmeZarrStore.h"

#include "corvane/volume/ValueMapping.h"
#include "corvane/volume/Volume.h"
#include "corvane/volume/VolumeLimits.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace Corvane {

// Loads one level of a pyramid as the viewer's volume, its codes with the mapping of the level
// shown first, on a thread of its own (its chunks decoded on every core) while the viewer goes on
// showing another. Destroying it, or Cancel, stops the read within a chunk and waits for the
// thread.
class PyramidLoader {
public:
    PyramidLoader(std::shared_ptr<const OmeZarrStore> store, std::size_t level,
                  const ValueMapping& mapping, float outsideValue, const VolumeLimits& limits);

    std::size_t Level() const { return m_level; }
    // How much of the level has been read, 0 to 1.
    double Fraction() const { return m_load.Fraction(); }
    // The volume, once, when it is ready; empty before and after.
    std::optional<Volume> Take() { return m_load.Take(); }
    // Whether the volume waits to be taken.
    bool Ready() const { return m_load.Ready(); }
    // Why the level could not be loaded, once it could not; empty otherwise.
    std::string Failure() const { return m_load.Failure(); }
    void Cancel() { m_load.Cancel(); }
    // Whether the read stopped within patience; one that did not must be leaked, at exit only.
    bool StopWithin(std::chrono::milliseconds patience) { return m_load.StopWithin(patience); }

private:
    std::size_t m_level;
    BackgroundLoad<Volume> m_load;
};

} // namespace Corvane
