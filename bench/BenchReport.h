#pragma once

#include "BenchOptions.h"

#include <string>
#include <vector>

namespace Corvane {

// Milliseconds per frame of one view, and the largest colour difference between the skipping
// and the full pictures.
struct ViewResult {
    double naive;
    double full;
    double skipping;
    // skipping at reduced resolution, as the viewer draws while the view moves.
    double reduced;
    // A pass over the cube's pixels that writes only the background.
    double pixelPass;
    // What an exact skipper over 2-voxel cells would take at the naive shader's rate per sample,
    // plus the pixel pass.
    double floor;
    // The floor with the cell samples counted as lock-step groups of pixels take them
    // (CellFloor::Count::lockStepSamples).
    double lockStepFloor;
    int difference;
};

// The views of one volume at one picture size.
struct ViewSummary {
    std::string volume;
    PictureSize size;
    std::vector<ViewResult> views;
};

// The benchmark's tables on standard output: a line per view as it is measured, then medians.
class BenchReport {
public:
    static void PrintViewHeader();
    static void PrintView(const std::string& volume, const PictureSize& size, float clock,
                          float angle, const ViewResult& result);
    static void PrintSummary(const std::vector<ViewSummary>& summaries);
};

} // namespace Corvane
