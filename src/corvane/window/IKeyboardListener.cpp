#include "corvane/window/IKeyboardListener.h"

namespace GlutWrapper {

IKeyboardListener::~IKeyboardListener() {}

} // namespace GlutWrapper
