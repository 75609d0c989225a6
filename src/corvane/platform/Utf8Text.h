#pragma once

#include <string>

namespace Corvane {

// Encodes wide text as UTF-8. wchar_t holds UTF-16 units on Windows and code points elsewhere.
// Meant for messages on their way out, so it never throws on content: a lone surrogate or a value
// above U+10FFFF becomes U+FFFD, as WideCharToMultiByte does.
std::string ToUtf8String(const std::wstring& text);

// The strict form, for names that must stay what they are: false, with utf8 unspecified, when the
// text holds a unit that has no UTF-8 form.
bool TryToUtf8String(const std::wstring& text, std::string& utf8);

} // namespace Corvane
