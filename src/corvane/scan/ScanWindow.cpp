#include "ScanWindow.h"

#include <algorithm>
#include <cstdio>

namespace Corvane {

namespace {

const double LowQuantile = 0.005;
const double HighQuantile = 0.995;
const double AirHounsfield = -1000.0;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

} // namespace

ScanWindow::ScanWindow(const IntensityWindow& window, bool hounsfieldUnits, bool fromQuantiles)
    : m_window(window), m_hounsfieldUnits(hounsfieldUnits), m_fromQuantiles(fromQuantiles) {}

ScanWindow ScanWindow::Choose(const ImportOptions& options, const Scan& scan) {
    if (!options.window.empty()) {
        return ScanWindow(IntensityWindow::Named(options.window), scan.isCt, false);
    }
    if (scan.isCt) {
        return ScanWindow(IntensityWindow::DefaultCt(), true, false);
    }
    return ScanWindow(
        IntensityWindow::FromQuantiles(scan.image->GetBufferPointer(),
                                       scan.image->GetLargestPossibleRegion().GetNumberOfPixels(),
                                       LowQuantile, HighQuantile),
        false, true);
}

float ScanWindow::OutsideValue() const {
    const double low = m_window.Low();
    return static_cast<float>(m_hounsfieldUnits ? std::min(AirHounsfield, low) : low);
}

std::string ScanWindow::Text() const {
    std::string text = "window " + Number(m_window.Low()) + " to " + Number(m_window.High());
    if (m_hounsfieldUnits) {
        return text + " HU";
    }
    if (m_fromQuantiles) {
        return text + " (the " + Number(100.0 * LowQuantile) + " % to " +
               Number(100.0 * HighQuantile) + " % quantiles)";
    }
    return text;
}

} // namespace Corvane
