#include "corvane/window/IRunner.h"

namespace GlutWrapper {

IRunner::~IRunner() {}

} // namespace GlutWrapper
