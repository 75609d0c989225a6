#pragma once

#include <string>

namespace Corvane {

// Encodes wide text as UTF-8 for the console. wchar_t holds UTF-16 units on Windows and code
// points elsewhere. Used for error messages on their way out, so it never throws on content: a
// lone surrogate or a value above U+10FFFF becomes U+FFFD, as WideCharToMultiByte does.
std::string ToUtf8String(const std::wstring& text);

} // namespace Corvane
