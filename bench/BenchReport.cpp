/*
 * Prints measured views as fixed-width text tables. PrintViewHeader comes first, PrintView then
 * adds two lines for each view, and PrintSummary closes with medians and extremes over the views
 * of each volume and size. The methods share no state but the column widths in their format
 * strings, which have to agree.
 */
#include "BenchReport.h"

#include "BenchClock.h"

#include <algorithm>
#include <cstdio>

namespace Corvane {

namespace {

std::string SizeText(const PictureSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Collects one figure across the views; the pointer to member picks which, so PrintSummary can run
// the same code for several fields.
std::vector<double> Column(const std::vector<ViewResult>& views, double ViewResult::*member) {
    std::vector<double> values;
    for (const ViewResult& view : views) {
        values.push_back(view.*member);
    }
    return values;
}

} // namespace

// The second heading line names what PrintView puts beneath the first: reduced under naive, pixels
// under full, lock-step under floor and skip/ls under skip/floor.
void BenchReport::PrintViewHeader() {
    std::printf("%-8s %-10s %6s %6s %9s %9s %9s %9s %8s %8s %11s %5s\n", "volume", "size", "clock",
                "angle", "naive", "full", "skipping", "floor", "n/skip", "f/skip", "skip/floor",
                "diff");
    std::printf("%-8s %-10s %6s %6s %9s %9s %9s %9s %8s %8s %11s\n", "", "", "", "", "reduced",
                "pixels", "", "lock-step", "", "", "skip/ls");
}

void BenchReport::PrintView(const std::string& volume, const PictureSize& size, float clock,
                            float angle, const ViewResult& result) {
    // The ratios are times of the slower picture over the skipping one, so 480 ms naive against 40
    // ms skipping prints 12.0x. The "x" takes one character, hence %7.1fx beneath a heading of
    // %8s.
    std::printf("%-8s %-10s %6.1f %6.0f %9.1f %9.1f %9.1f %9.1f %7.1fx %7.1fx %10.2fx %5d\n",
                volume.c_str(), SizeText(size).c_str(), clock, angle, result.naive, result.full,
                result.skipping, result.floor, result.naive / result.skipping,
                result.full / result.skipping, result.skipping / result.floor, result.difference);
    std::printf("%-8s %-10s %6s %6s %9.1f %9.1f %9s %9.1f %8s %8s %10.2fx (reduced: %.2f of "
                "skipping)\n",
                "", "", "", "", result.reduced, result.pixelPass, "", result.lockStepFloor, "", "",
                result.skipping / result.lockStepFloor, result.reduced / result.skipping);
    // Views can take long to measure; flushing shows each one at once even when the output goes to
    // a file or a pipe.
    std::fflush(stdout);
}

// Each summary needs at least one view, because the medians and the minimum and maximum below read
// an element without checking for an empty column.
void BenchReport::PrintSummary(const std::vector<ViewSummary>& summaries) {
    std::printf("\nms per frame over the clock positions and angles (median / min / max)\n");
    std::printf("%-8s %-10s %23s %23s %23s %8s %8s %5s %9s %14s\n", "volume", "size", "naive",
                "full", "skipping", "n/skip", "f/skip", "diff", "skip ns/px", "skip/floor m/max");
    for (const ViewSummary& summary : summaries) {
        std::printf("%-8s %-10s", summary.volume.c_str(), SizeText(summary.size).c_str());
        double medians[3] = {0.0, 0.0, 0.0};
        int column = 0;
        // The order fixes the indices used further down: medians[0] is naive, medians[1] full and
        // medians[2] skipping.
        for (double ViewResult::*member :
             {&ViewResult::naive, &ViewResult::full, &ViewResult::skipping}) {
            const std::vector<double> values = Column(summary.views, member);
            medians[column++] = BenchClock::Median(values);
            std::printf(" %7.1f/%7.1f/%7.1f", BenchClock::Median(values),
                        *std::min_element(values.begin(), values.end()),
                        *std::max_element(values.begin(), values.end()));
        }
        int difference = 0;
        for (const ViewResult& view : summary.views) {
            difference = std::max(difference, view.difference);
        }
        const double pixels = static_cast<double>(summary.size.width) * summary.size.height;
        std::vector<double> overFloor;
        std::vector<double> overLockStepFloor;
        std::vector<double> reducedShare;
        for (const ViewResult& view : summary.views) {
            // These ratios are formed view by view and the median is taken afterwards, whereas
            // n/skip and f/skip divide one median by another, so the two kinds need not agree.
            overFloor.push_back(view.skipping / view.floor);
            overLockStepFloor.push_back(view.skipping / view.lockStepFloor);
            reducedShare.push_back(view.reduced / view.skipping);
        }
        // The factor 1.0e6 turns milliseconds into nanoseconds: a median of 48 ms at 800 x 600 is
        // 48e6 / 480000 = 100 ns per pixel.
        std::printf(" %7.1fx %7.1fx %5d %9.1f %6.2fx/%5.2fx\n", medians[0] / medians[2],
                    medians[1] / medians[2], difference, 1.0e6 * medians[2] / pixels,
                    BenchClock::Median(overFloor),
                    *std::max_element(overFloor.begin(), overFloor.end()));
        std::printf("%-8s %-10s reduced frames: %.2f of a full one (median), %.2f at most\n", "",
                    "", BenchClock::Median(reducedShare),
                    *std::max_element(reducedShare.begin(), reducedShare.end()));
        std::printf("%-8s %-10s skipping over the lock-step floor: %.2fx (median), %.2fx at most\n",
                    "", "", BenchClock::Median(overLockStepFloor),
                    *std::max_element(overLockStepFloor.begin(), overLockStepFloor.end()));
    }
}

} // namespace Corvane
