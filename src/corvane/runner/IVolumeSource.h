#pragma once

#include "corvane/scene/EntryValues.h"
#include "corvane/scene/TransferTable.h"
#include "corvane/volume/Volume.h"
#include "corvane/volume/VolumeLimits.h"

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
    // What the volume's densities stand for in the scan's values; entry d is value d unless said.
    virtual EntryValues TableValues() const { return EntryValues(); }
    // Around the building of the renderer's textures from the volume.
    virtual void BuildingTextures() = 0;
    virtual void Ready() = 0;
    // What the viewer may hold, textures included: Load's limits follow from it.
    virtual std::size_t MemoryBudget() const = 0;
    // Whether a finer volume is still coming in.
    virtual bool Loading() const { return false; }
    // A finer volume of the same scan that has come in since Load, once; empty otherwise.
    virtual std::optional<Volume> TakeFinerVolume() { return std::nullopt; }
    // One line about what is shown and what is coming in; empty when there is nothing to say.
    // Called from the drawing thread while volumes come in on others.
    virtual std::string StatusText() const { return std::string(); }
};

} // namespace Corvane
