#pragma once

#include <array>

namespace Corvane {

// A point in the volume as a continuous voxel index: voxel centres at whole numbers, x toward the
// patient's right, y toward the back, z toward the feet, as the volume's axes run.
using ScanPoint = std::array<double, 3>;

} // namespace Corvane
