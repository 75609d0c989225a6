#pragma once

#include "Scan.h"

namespace Corvane::Testing {

// A scan's values as floats, whatever type it holds them in: the image itself when it holds
// floats, else a copy.
Scan::Image::Pointer FloatsOf(const ScanVoxels& voxels);

} // namespace Corvane::Testing
