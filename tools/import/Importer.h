#pragma once

#include "ImportOptions.h"
#include "ImportReport.h"
#include "ProgressReporter.h"

namespace Corvane {

// The whole import: read the scan, choose the window, resample onto the viewer's grid, map to
// bytes and write the volume file atomically. Throws ImportError (one line) on bad input and
// leaves an existing output file as it was.
class Importer {
public:
    explicit Importer(ProgressReporter& progress);

    ImportReport Run(const ImportOptions& options);

private:
    ProgressReporter& m_progress;
};

} // namespace Corvane
