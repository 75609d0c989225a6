#pragma once

namespace Corvane {

// Fixed-function state about texturing that the overlays share.
class OpenglTexturing {
public:
    // Switches fixed-function texturing off on every unit: fixed-function fragments are textured by
    // every unit with a target enabled. Leaves another unit active; callers save what they need
    // first (the enables with glPushAttrib(GL_ENABLE_BIT)).
    static void DisableOnEveryUnit();
};

} // namespace Corvane
