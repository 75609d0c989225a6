#pragma once

#include <string>

namespace Corvane {

// Decodes UTF-8 into the platform's wide characters (UTF-16 where wchar_t has 16 bits, code points
// where it has 32). Throws LastErrorText() as a std::wstring when the text is empty or is not
// well-formed UTF-8: overlong forms, surrogates, code points above U+10FFFF, truncated sequences
// and stray continuation bytes are all refused. The failure is left as the thread's last error
// (ERROR_INVALID_PARAMETER / ERROR_NO_UNICODE_TRANSLATION on Windows, EINVAL / EILSEQ in errno
// elsewhere), for empty and malformed input respectively.
std::wstring ToWideString(const std::string& text);

// The lenient form, for text from outside that must reach the user whatever its bytes (a
// driver's log): each byte that does not start a well-formed sequence becomes U+FFFD. Never
// throws; an empty text gives an empty result.
std::wstring ToWideStringReplacingInvalid(const std::string& text);

// The operating system's message for the calling thread's last error: GetLastError() on Windows,
// errno elsewhere.
std::wstring LastErrorText();

} // namespace Corvane
