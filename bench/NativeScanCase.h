#pragma once

#include "BenchOptions.h"
#include "Contender.h"

namespace Corvane {

// The head phantom at a CT's own resolution: 512 x 512 x 400 voxels of 0.45 x 0.45 x 0.6 mm on
// LPS axes, written as a MetaImage file, then opened as the viewer opens a scan (read, turned to
// the viewer's axes, textures built) and drawn beside the same scan resampled onto the importer's
// 128 x 256 x 256 grid. Prints the start-up's parts, resident memory and frame times. Needs the
// production contender's context current.
class NativeScanCase {
public:
    static void Run(Contender& production, const BenchOptions& options);
};

} // namespace Corvane
