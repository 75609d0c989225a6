/*
 * Defines the pure virtual destructor, which derived destructors still call.
 */
#include "corvane/window/IKeyboardListener.h"

namespace GlutWrapper {

void IKeyboardListener::SpecialKeyPressed(int) {}

IKeyboardListener::~IKeyboardListener() {}

} // namespace GlutWrapper
