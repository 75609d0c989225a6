#pragma once

#include "FiniteValues.h"
#include "ImportOptions.h"
#include "IntensityWindow.h"
#include "Scan.h"

#include <string>

namespace Corvane {

// The window a scan is imported or shown with: the one the options name, else the default CT
// window for CT, else the 0.5 % to 99.5 % quantiles of the scan's values. Says which it took and
// why. A scan not known as CT whose values look like Hounsfield units is taken for CT where the
// caller lets the values decide (the viewer, for a NRRD, NIfTI or MetaImage file, unless --no-ct
// refuses), and is otherwise named as looking like one rather than guessed.
class ScanWindow {
public:
    // scan.isCt already says whether the options ask to treat the values as Hounsfield units;
    // values are the scan's.
    static ScanWindow Choose(const ImportOptions& options, const Scan& scan,
                             const FiniteValues& values, bool valuesDecideCt = false);
    // The 0.5 % to 99.5 % quantiles of the values, onto 0 to IntensityWindow::HighestShown.
    static IntensityWindow Quantiles(const FiniteValues& values);

    const IntensityWindow& Window() const { return m_window; }
    // Whether the values are Hounsfield units: the scan is CT, said or taken by its values.
    bool HounsfieldUnits() const { return m_hounsfieldUnits; }
    // Whether the window is the quantiles'.
    bool ByQuantiles() const { return m_byQuantiles; }
    // What a grid holds beyond the scan: air for CT, the window's low end otherwise.
    float OutsideValue() const;
    // "window -1000 to 500 HU (CT)", "window 12 to 1840 (the 0.5 % to 99.5 % quantiles); looks
    // like CT in Hounsfield units: add --ct" and the like, for the terminal and summaries.
    std::string Text() const;
    // Whether the values, not known as Hounsfield units, look like them: most of them near air
    // (-1000) and none far below it.
    static bool LooksLikeHounsfieldUnits(const FiniteValues& values);

private:
    ScanWindow(const IntensityWindow& window, bool hounsfieldUnits, std::string reason);

    IntensityWindow m_window;
    bool m_hounsfieldUnits;
    // Why this window: "CT", "--ct", "--window bone", "the 0.5 % to 99.5 % quantiles".
    std::string m_reason;
    bool m_looksLikeHounsfieldUnits = false;
    bool m_byQuantiles = false;
};

} // namespace Corvane
