#pragma once

namespace Corvane {

// How the window is divided: the 3D view alone (the default), four-up (three slice views beside
// the 3D view), or one slice view alone. `l` cycles them in this order.
enum class ViewLayout { Single, Quad, Axial, Coronal, Sagittal };

} // namespace Corvane
