#pragma once

#include "ImportOptions.h"
#include "ImportReport.h"
#include "ProgressReporter.h"

namespace Corvane {

// The whole import: read the scan, choose the window, resample onto the viewer's grid, map to
// bytes and write the volume file atomically; or, for an output named NAME.ome.zarr, stream the
// scan into a multiscale OME-Zarr image, written beside and moved into place when complete.
// Throws ImportError (one line) on bad input and leaves an existing output as it was.
class Importer {
public:
    explicit Importer(ProgressReporter& progress);

    ImportReport Run(const ImportOptions& options);

private:
    ImportReport WritePyramid(const ImportOptions& options);

    ProgressReporter& m_progress;
};

} // namespace Corvane
