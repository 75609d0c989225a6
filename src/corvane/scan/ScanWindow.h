#pragma once

#include "ImportOptions.h"
#include "IntensityWindow.h"
#include "Scan.h"

#include <string>

namespace Corvane {

// The window a scan is imported or shown with: the one the options name, else the default CT
// window for CT, else the 0.5 % to 99.5 % quantiles of the scan's values.
class ScanWindow {
public:
    // scan.isCt already says whether the options ask to treat the values as Hounsfield units.
    static ScanWindow Choose(const ImportOptions& options, const Scan& scan);

    const IntensityWindow& Window() const { return m_window; }
    // What a grid holds beyond the scan: air for CT, the window's low end otherwise.
    float OutsideValue() const;
    // "window -1000 to 500 HU" and the like, for summaries.
    std::string Text() const;

private:
    ScanWindow(const IntensityWindow& window, bool hounsfieldUnits, bool fromQuantiles);

    IntensityWindow m_window;
    bool m_hounsfieldUnits;
    bool m_fromQuantiles;
};

} // namespace Corvane
