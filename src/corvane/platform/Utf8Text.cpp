/*
 * Converts wide text to UTF-8 through one Encode helper per platform, written against the system
 * call on Windows and by hand elsewhere. The two public functions differ only in the mode they
 * hand to it: ToUtf8String has bad units replaced, TryToUtf8String has them end the conversion
 * with false.
 */
#include "corvane/platform/Utf8Text.h"

#ifdef _WIN32

#include <windows.h>

namespace Corvane {

namespace {

bool Encode(const std::wstring& text, std::string& utf8, DWORD flags) {
    utf8.clear();
    // Handled first because the system call returns 0 for an empty input, which below means
    // failure.
    if (text.empty()) {
        return true;
    }
    const int wideLength = static_cast<int>(text.size());
    // The first call, without a buffer, only measures; the second must get the same flags and text
    // to fill exactly that many bytes.
    const int utf8Length =
        WideCharToMultiByte(CP_UTF8, flags, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (utf8Length == 0) {
        return false;
    }
    utf8.assign(static_cast<std::size_t>(utf8Length), '\0');
    WideCharToMultiByte(CP_UTF8, flags, text.data(), wideLength, &utf8[0], utf8Length, nullptr,
                        nullptr);
    return true;
}

} // namespace

std::string ToUtf8String(const std::wstring& text) {
    std::string utf8;
    Encode(text, utf8, 0);
    return utf8;
}

bool TryToUtf8String(const std::wstring& text, std::string& utf8) {
    return Encode(text, utf8, WC_ERR_INVALID_CHARS);
}

} // namespace Corvane

#else

namespace Corvane {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;
constexpr char32_t LargestCodePoint = 0x10FFFF;

bool IsEncodable(char32_t codePoint) {
    const bool isSurrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return !isSurrogate && codePoint <= LargestCodePoint;
}

// The lead byte's high bits tell the sequence length and each later byte carries six bits. U+20AC
// takes three bytes: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, giving E2 82 AC. The caller must have
// ruled out surrogates and values above the limit, as nothing is checked here.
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

// Encodes every code point; an unencodable one becomes U+FFFD when replace is set and stops the
// encoding otherwise.
bool Encode(const std::wstring& text, std::string& utf8, bool replace) {
    // The loop takes each element as a whole code point; with 16-bit units, both halves of a
    // surrogate pair would be rejected.
    static_assert(sizeof(wchar_t) == 4, "wide characters outside Windows are code points");
    utf8.clear();
    utf8.reserve(text.size());
    for (const wchar_t character : text) {
        // A negative wchar_t turns into a huge unsigned value here, so the range check rejects it.
        const auto codePoint = static_cast<char32_t>(character);
        if (IsEncodable(codePoint)) {
            AppendUtf8(codePoint, utf8);
        } else if (replace) {
            AppendUtf8(ReplacementCharacter, utf8);
        } else {
            // The characters before the bad one stay in utf8.
            return false;
        }
    }
    return true;
}

} // namespace

std::string ToUtf8String(const std::wstring& text) {
    std::string utf8;
    // The result can be ignored: with replace set, Encode has no path that returns false.
    Encode(text, utf8, true);
    return utf8;
}

bool TryToUtf8String(const std::wstring& text, std::string& utf8) {
    return Encode(text, utf8, false);
}

} // namespace Corvane

#endif
