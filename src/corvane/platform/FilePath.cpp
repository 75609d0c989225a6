#include "corvane/platform/FilePath.h"

#include <algorithm>

#ifdef _WIN32

namespace Corvane {

// Backslashes are already the native separator here.
std::filesystem::path NativePath(const std::string& name) {
    return std::filesystem::u8path(name);
}

std::filesystem::path NativePath(const std::wstring& name) {
    return std::filesystem::path(name);
}

} // namespace Corvane

#else

#include "corvane/platform/TextServices.h"
#include "corvane/platform/Utf8Text.h"

#include <cerrno>

namespace Corvane {

std::filesystem::path NativePath(const std::string& name) {
    std::string native = name;
    std::replace(native.begin(), native.end(), '\\', '/');
    return std::filesystem::path(native);
}

// File names are UTF-8 here, whatever the C locale says. A name that has no UTF-8 form is refused
// rather than opened under a replacement character.
std::filesystem::path NativePath(const std::wstring& name) {
    std::string utf8;
    if (!TryToUtf8String(name, utf8)) {
        errno = EILSEQ;
        throw LastErrorText();
    }
    return NativePath(utf8);
}

} // namespace Corvane

#endif
