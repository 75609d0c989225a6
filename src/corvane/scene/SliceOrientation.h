#pragma once

namespace Corvane {

// The plane a slice view shows: across the body (axial), front to back (coronal) or left to right
// (sagittal).
enum class SliceOrientation { Axial, Coronal, Sagittal };

} // namespace Corvane
