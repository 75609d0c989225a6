#include "corvane/window/IMouseListener.h"

namespace GlutWrapper {

IMouseListener::~IMouseListener() {}

} // namespace GlutWrapper
