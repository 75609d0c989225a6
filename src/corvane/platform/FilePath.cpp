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

#include <cerrno>

namespace Corvane {

namespace {

constexpr char32_t LargestCodePoint = 0x10FFFF;

bool IsSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}
bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

[[noreturn]] void ThrowUnencodable() {
    errno = EILSEQ;
    throw LastErrorText();
}

void AppendUtf8(char32_t codePoint, std::string& utf8) {
    if (codePoint < 0x80) {
        utf8.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        utf8.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        utf8.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        utf8.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        utf8.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        utf8.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        utf8.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// Reads one code point at position, joining a surrogate pair where wchar_t holds UTF-16 units;
// returns the number of wide characters it took.
std::size_t ReadCodePoint(const std::wstring& name, std::size_t position, char32_t& codePoint) {
    codePoint = static_cast<char32_t>(name[position]);
    if (sizeof(wchar_t) == 2 && IsHighSurrogate(codePoint) && position + 1 < name.size()) {
        const auto low = static_cast<char32_t>(name[position + 1]);
        if (IsLowSurrogate(low)) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            return 2;
        }
    }
    if (IsSurrogate(codePoint) || codePoint > LargestCodePoint) {
        ThrowUnencodable();
    }
    return 1;
}

std::string ToUtf8(const std::wstring& name) {
    std::string utf8;
    utf8.reserve(name.size());
    std::size_t position = 0;
    while (position < name.size()) {
        char32_t codePoint = 0;
        position += ReadCodePoint(name, position, codePoint);
        AppendUtf8(codePoint, utf8);
    }
    return utf8;
}

} // namespace

std::filesystem::path NativePath(const std::string& name) {
    std::string native = name;
    std::replace(native.begin(), native.end(), '\\', '/');
    return std::filesystem::path(native);
}

std::filesystem::path NativePath(const std::wstring& name) {
    return NativePath(ToUtf8(name));
}

} // namespace Corvane

#endif
