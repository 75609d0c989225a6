#include "ScanWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace Corvane {

namespace {

const double LowQuantile = 0.005;
const double HighQuantile = 0.995;
const double AirHounsfield = -1000.0;

// What a CT in Hounsfield units holds: air reads about -1000, and scanners pad outside the field
// of view with -1024, -2000 or -3024; nothing is stored above the 16-bit range.
const double LowestPadding = -3100.0;
const double HighestStored = 32767.0;
// The lowest value is air or padding: at most this.
const double AirCeiling = -990.0;
// Air's peak is looked for from here on, below the padding's; within 100 of -1000 it is air.
const double AirPeakFloor = -1100.0;
const double AirPeakTolerance = 100.0;
const double PeakBinWidth = 20.0;

// The files whose values alone may make them CT: images that carry no modality, as DICOM does; a
// raw file comes with the user's own description of it, --ct included.
const std::array<const char*, 3> CtByValuesKinds = {"NRRD file", "NIfTI file", "MetaImage file"};
const char* const CtByValuesReason = "CT by its values, which look like Hounsfield units; --no-ct "
                                     "refuses";

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string QuantileReason() {
    return "the " + Number(100.0 * LowQuantile) + " % to " + Number(100.0 * HighQuantile) +
           " % quantiles";
}

} // namespace

ScanWindow::ScanWindow(const IntensityWindow& window, bool hounsfieldUnits, std::string reason)
    : m_window(window), m_hounsfieldUnits(hounsfieldUnits), m_reason(std::move(reason)) {}

ScanWindow ScanWindow::Choose(const ImportOptions& options, const Scan& scan,
                              const FiniteValues& values, bool valuesDecideCt) {
    const bool looksLikeHounsfieldUnits =
        !scan.isCt && !options.refuseCt && LooksLikeHounsfieldUnits(values);
    const bool ctByValues = valuesDecideCt && looksLikeHounsfieldUnits &&
                            std::find(CtByValuesKinds.begin(), CtByValuesKinds.end(), scan.kind) !=
                                CtByValuesKinds.end();
    const bool isCt = scan.isCt || ctByValues;
    const std::string ctReason = options.treatAsCt ? "--ct" : ctByValues ? CtByValuesReason : "CT";
    ScanWindow chosen =
        !options.window.empty()
            ? ScanWindow(IntensityWindow::Named(options.window), isCt,
                         "--window " + options.window + (ctByValues ? "; " + ctReason : ""))
        : isCt ? ScanWindow(IntensityWindow::DefaultCt(), true, ctReason)
               : ScanWindow(Quantiles(values), false, QuantileReason());
    chosen.m_byQuantiles = options.window.empty() && !isCt;
    chosen.m_looksLikeHounsfieldUnits = looksLikeHounsfieldUnits && !isCt;
    return chosen;
}

IntensityWindow ScanWindow::Quantiles(const FiniteValues& values) {
    return IntensityWindow::FromQuantiles(values, LowQuantile, HighQuantile);
}

bool ScanWindow::LooksLikeHounsfieldUnits(const FiniteValues& values) {
    const double lowest = values.Low();
    const double highest = values.High();
    if (!(lowest >= LowestPadding && lowest <= AirCeiling && highest >= AirPeakFloor &&
          highest <= HighestStored)) {
        return false;
    }
    const std::size_t binCount =
        static_cast<std::size_t>((highest - AirPeakFloor) / PeakBinWidth) + 1;
    std::vector<std::size_t> bins(binCount, 0);
    values.Visit([&](const auto* data, std::size_t count) {
        for (std::size_t index = 0; index < count; ++index) {
            const double value = data[index];
            if (std::isfinite(value) && value >= AirPeakFloor) {
                ++bins[static_cast<std::size_t>((value - AirPeakFloor) / PeakBinWidth)];
            }
        }
    });
    const std::size_t peak =
        static_cast<std::size_t>(std::max_element(bins.begin(), bins.end()) - bins.begin());
    const double peakCentre = AirPeakFloor + (static_cast<double>(peak) + 0.5) * PeakBinWidth;
    return std::abs(peakCentre - AirHounsfield) <= AirPeakTolerance;
}

float ScanWindow::OutsideValue() const {
    const double low = m_window.Low();
    return static_cast<float>(m_hounsfieldUnits ? std::min(AirHounsfield, low) : low);
}

std::string ScanWindow::Text() const {
    std::string text = "window " + Number(m_window.Low()) + " to " + Number(m_window.High()) +
                       (m_hounsfieldUnits ? " HU" : "") + " (" + m_reason + ")";
    if (m_looksLikeHounsfieldUnits) {
        text += "; looks like CT in Hounsfield units: add --ct";
    }
    return text;
}

} // namespace Corvane
