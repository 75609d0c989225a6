#pragma once

#include "corvane/scan/FiniteValues.h"
#include "corvane/scan/Scan.h"
#include "corvane/scan/ScanWindow.h"
#include "corvane/scene/WindowLevel.h"

namespace Corvane {

// Where the slice views' window starts on a scan opened by name: the display window its DICOM
// files carry, else the soft-tissue window (W 400 L 40, --window soft) for CT, else the 0.5 % to
// 99.5 % quantiles of its values, whatever window the tables start from.
class SliceWindowStart {
public:
    // window: the one the scan is shown with, whose quantiles are reused when it has them.
    static WindowLevel For(const Scan& scan, const ScanWindow& window, const FiniteValues& values);
};

} // namespace Corvane
