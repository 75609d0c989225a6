/*
 * By default a runner draws continuously and asks for no polling.
 */
#include "corvane/window/IRunner.h"

namespace GlutWrapper {

bool IRunner::Awaiting() const {
    return false;
}

bool IRunner::NeedsFrame() const {
    return true;
}

IRunner::~IRunner() {}

} // namespace GlutWrapper
