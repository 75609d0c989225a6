/*
 * Converts wide text to UTF-8 in one of two ways: through the Windows API, or by encoding code
 * point by code point elsewhere.
 */
#include "corvane/main/Utf8Text.h"

#ifdef _WIN32

#include <windows.h>

namespace Corvane {

std::string ToUtf8String(const std::wstring& text) {
    // WideCharToMultiByte fails on a length of zero, so empty text is answered here.
    if (text.empty()) {
        return std::string();
    }
    const int wideLength = static_cast<int>(text.size());
    // The first call, with no output buffer, only measures. Because the input length is explicit,
    // no terminating null is counted or written.
    const int utf8Length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(utf8Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, &utf8[0], utf8Length, nullptr,
                        nullptr);
    return utf8;
}

} // namespace Corvane

#else

namespace Corvane {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;
constexpr char32_t LargestCodePoint = 0x10FFFF;

bool IsSurrogate(char32_t codePoint) {
    return codePoint >= 0xD800 && codePoint <= 0xDFFF;
}

void AppendUtf8(char32_t codePoint, std::string& utf8) {
    if (codePoint < 0x80) {
        utf8.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        utf8.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        utf8.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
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

} // namespace

std::string ToUtf8String(const std::wstring& text) {
    static_assert(sizeof(wchar_t) == 4, "wide characters outside Windows are code points");
    std::string utf8;
    // One byte per character is the least needed; the string grows for anything beyond ASCII.
    utf8.reserve(text.size());
    for (const wchar_t character : text) {
        // Where wchar_t is signed, a negative value turns into a huge unsigned one here and so
        // fails the upper bound below.
        const auto codePoint = static_cast<char32_t>(character);
        const bool encodable = !IsSurrogate(codePoint) && codePoint <= LargestCodePoint;
        AppendUtf8(encodable ? codePoint : ReplacementCharacter, utf8);
    }
    return utf8;
}

} // namespace Corvane

#endif
