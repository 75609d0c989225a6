#pragma once

#include <filesystem>
#include <string>

namespace Corvane {

// The program names its files relative to the working directory with backslashes as separators
// ("data\\VisMale.raw"). These turn such a name into a path the file streams can open on this
// platform: every backslash becomes the native separator. Narrow names are UTF-8. A wide name is
// encoded to UTF-8 where the system takes byte names, independently of the C locale; a wide name
// holding a lone surrogate or a value above U+10FFFF has no encoding, and throws
// LastErrorText() as a std::wstring with EILSEQ in errno.
std::filesystem::path NativePath(const std::string& name);
std::filesystem::path NativePath(const std::wstring& name);

} // namespace Corvane
