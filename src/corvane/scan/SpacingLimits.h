#pragma once

#include <string>
#include <vector>

namespace Corvane {

// The voxel sizes an import accepts, in millimetres, whatever the format. Outside them the grid
// arithmetic overflows or a scan is surely mislabelled.
class SpacingLimits {
public:
    static const double Smallest;
    static const double Largest;
    // Farther than any patient lies from a scanner's origin: positions and offsets beyond it are
    // refused, as the libraries' matrix arithmetic overflows or never converges on them.
    static const double FarthestPosition;

    // Whether a coordinate, in millimetres, is finite and within FarthestPosition.
    static bool WithinReach(double coordinate);

    // Why these steps cannot be a voxel's size ("zero or negative spacing" and the like), or
    // empty when they can.
    static std::string Problem(const std::vector<double>& steps);
};

} // namespace Corvane
