#pragma once

// A check that stays in every build type, unlike assert(), which NDEBUG removes: a missing listener
// is a programming error that must stop the program in a release build too. On failure it prints
// the expression as written and where it is, then aborts.
#define GLUTWRAPPER_ASSERT(expression)                                                             \
    ((expression) ? static_cast<void>(0)                                                           \
                  : ::GlutWrapper::AssertionFailed(#expression, __FILE__, __LINE__))

namespace GlutWrapper {

// Writes "Assertion failed: <expression>, file <file>, line <line>" to standard error and aborts.
[[noreturn]] void AssertionFailed(const char* expression, const char* file, int line);

} // namespace GlutWrapper
