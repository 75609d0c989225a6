/*
 * Empty wheel handlers let a listener implement MouseEvent alone.
 */
#include "corvane/window/IMouseListener.h"

namespace GlutWrapper {

void IMouseListener::MouseWheel(int) {}

void IMouseListener::ControlWheel(int) {}

IMouseListener::~IMouseListener() {}

} // namespace GlutWrapper
