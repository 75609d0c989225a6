#include "corvane/window/IMouseListener.h"

namespace GlutWrapper {

void IMouseListener::MouseWheel(int) {}

IMouseListener::~IMouseListener() {}

} // namespace GlutWrapper
