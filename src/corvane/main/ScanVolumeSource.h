#pragma once

#include "corvane/runner/IVolumeSource.h"
#include "corvane/scan/ImportOptions.h"
#include "corvane/scan/ProgressReporter.h"
#include "corvane/scan/Scan.h"
#include "corvane/scan/ScanWindow.h"

#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// The viewer's volume from a scan, read with corvane-import's reader. Constructing it reads the
// scan, so that a bad one ends the program before the window opens; Load windows it, turns it to
// the viewer's axes and reduces it to the renderer's limits. Progress goes to standard error when
// that is a terminal; errors are thrown as ImportError with a one-line text.
class ScanVolumeSource : public IVolumeSource {
public:
    // scanArguments: SCAN and its options in corvane-import's words.
    explicit ScanVolumeSource(const std::vector<std::string>& scanArguments);
    ScanVolumeSource(const ScanVolumeSource&) = delete;
    ScanVolumeSource& operator=(const ScanVolumeSource&) = delete;

    // Frees the scan as read: only the volume's bytes stay.
    Volume Load(const VolumeLimits& limits) override;
    // A still table, chosen by whether the values are Hounsfield units.
    TransferTable StartTable() const override;
    void BuildingTextures() override;
    void Ready() override;

private:
    ProgressReporter m_progress;
    ImportOptions m_options;
    Scan m_scan;
    std::optional<ScanWindow> m_window;
};

} // namespace Corvane
