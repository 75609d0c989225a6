/*
 * Picks a window by precedence: one stored in the scan wins, even for Hounsfield values, and
 * quantiles come last.
 */
#include "corvane/main/SliceWindowStart.h"

#include "corvane/volume/NamedWindow.h"

namespace Corvane {

WindowLevel SliceWindowStart::For(const Scan& scan, const ScanWindow& window,
                                  const FiniteValues& values) {
    if (scan.dicomWindow) {
        return WindowLevel((*scan.dicomWindow)[0], (*scan.dicomWindow)[1]);
    }
    if (window.HounsfieldUnits()) {
        const NamedWindow soft = *NamedWindow::Parse("soft");
        return WindowLevel::FromEnds(soft.low, soft.high);
    }
    // A window chosen in some other way has no quantiles to reuse, so they are worked out from the
    // values.
    const IntensityWindow quantiles =
        window.ByQuantiles() ? window.Window() : ScanWindow::Quantiles(values);
    return WindowLevel::FromEnds(quantiles.Low(), quantiles.High());
}

} // namespace Corvane
