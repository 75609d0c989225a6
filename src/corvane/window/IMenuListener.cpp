/*
 * The pure virtual destructor needs this body for derived classes to link.
 */
#include "corvane/window/IMenuListener.h"

namespace GlutWrapper {

IMenuListener::~IMenuListener() {}

} // namespace GlutWrapper
