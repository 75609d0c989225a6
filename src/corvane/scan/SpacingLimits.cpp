/*
 * Decides whether a voxel size or a coordinate is one an import can work with, naming the first
 * rule a set of steps breaks.
 */
#include "SpacingLimits.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Corvane {

const double SpacingLimits::Smallest = 1e-6;
const double SpacingLimits::Largest = 1e6;
const double SpacingLimits::FarthestPosition = 1e6;

std::string SpacingLimits::Problem(const std::vector<double>& steps) {
    // Finiteness is tested first because a NaN would otherwise fail the next test and be reported
    // as zero or negative spacing.
    if (!std::all_of(steps.begin(), steps.end(), [](double step) { return std::isfinite(step); })) {
        return "spacing that is not a finite number";
    }
    if (!std::all_of(steps.begin(), steps.end(), [](double step) { return step > 0.0; })) {
        return "zero or negative spacing";
    }
    const bool inRange = std::all_of(steps.begin(), steps.end(), [](double step) {
        // Both bounds are themselves accepted.
        return step >= Smallest && step <= Largest;
    });
    if (!inRange) {
        std::ostringstream text;
        text << "spacing outside " << Smallest << " to " << Largest << " mm";
        return text.str();
    }
    // An empty list of steps also ends here, with no problem.
    return {};
}

bool SpacingLimits::WithinReach(double coordinate) {
    return std::isfinite(coordinate) && std::abs(coordinate) <= FarthestPosition;
}

} // namespace Corvane
