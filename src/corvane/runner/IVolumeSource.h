#pragma once

#include "corvane/scene/TransferTable.h"
#include "corvane/volume/Volume.h"
#include "corvane/volume/VolumeLimits.h"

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
    // Around the building of the renderer's textures from the volume.
    virtual void BuildingTextures() = 0;
    virtual void Ready() = 0;
};

} // namespace Corvane
