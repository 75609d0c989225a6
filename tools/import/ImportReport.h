#pragma once

#include <string>

namespace Corvane {

// What an import did: the window it used, the share of each tissue class in the written volume
// and the one-line summary for the user.
struct ImportReport {
    double windowLow = 0.0;
    double windowHigh = 0.0;
    bool hounsfieldUnits = false;
    double air = 0.0;
    double softTissue = 0.0;
    double bone = 0.0;
    std::string summary;
    // For a DICOM series, the line that names it; empty otherwise.
    std::string series;
};

} // namespace Corvane
