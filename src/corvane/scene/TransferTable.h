#pragma once

namespace Corvane {

// What turns densities into the picture; keys 1 to 6 choose, in this order. Every one but the
// animated sweep holds still. MaximumIntensity is a mode of the march rather than a table.
enum class TransferTable { Animated, Skin, Bone, SkinOverBone, SoftTissue, MaximumIntensity };

} // namespace Corvane
