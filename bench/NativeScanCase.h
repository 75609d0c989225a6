#pragma once

#include "BenchOptions.h"
#include "Contender.h"

namespace Corvane {

// The head phantom at a CT's own resolution: 512 x 512 x 400 voxels of 0.45 x 0.45 x 0.6 mm on
// LPS axes, written as MetaImage files of its bytes and of the same values as 16-bit Hounsfield
// units, then each opened as the viewer opens a scan (read, turned to the viewer's axes, textures
// built) and drawn beside the bytes resampled onto the importer's 128 x 256 x 256 grid. Prints the
// start-up's parts, resident memory and frame times. Needs the production contender's context
// current; second, another contender with the production shader, holds the 16-bit scan.
class NativeScanCase {
public:
    static void Run(Contender& production, Contender& second, const BenchOptions& options);
};

} // namespace Corvane
