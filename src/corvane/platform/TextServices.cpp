#include "corvane/platform/TextServices.h"

#ifdef _WIN32

#include <windows.h>

namespace Corvane {

namespace {
// Without MB_ERR_INVALID_CHARS the conversion succeeds on malformed input and puts U+FFFD in
// place of the bad bytes; the caller must learn that the text was not UTF-8.
constexpr DWORD ConversionFlags = MB_ERR_INVALID_CHARS;
} // namespace

std::wstring ToWideString(const std::string& text) {
    const int byteCount = static_cast<int>(text.size());
    const int wideCount =
        MultiByteToWideChar(CP_UTF8, ConversionFlags, text.data(), byteCount, nullptr, 0);
    if (wideCount == 0) {
        throw LastErrorText();
    }
    std::wstring wide(static_cast<std::wstring::size_type>(wideCount), L'\0');
    MultiByteToWideChar(CP_UTF8, ConversionFlags, text.data(), byteCount, wide.data(), wideCount);
    return wide;
}

std::wstring ToWideStringReplacingInvalid(const std::string& text) {
    if (text.empty()) {
        return std::wstring();
    }
    // Without MB_ERR_INVALID_CHARS the system puts U+FFFD in place of bytes it cannot decode.
    const int byteCount = static_cast<int>(text.size());
    const int wideCount = MultiByteToWideChar(CP_UTF8, 0, text.data(), byteCount, nullptr, 0);
    std::wstring wide(static_cast<std::wstring::size_type>(wideCount), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), byteCount, wide.data(), wideCount);
    return wide;
}

std::wstring LastErrorText() {
    const DWORD code = GetLastError();
    LPWSTR buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    // A code the system has no text for leaves no buffer behind.
    std::wstring message = L"Unknown error " + std::to_wstring(code);
    if (length != 0) {
        message.assign(buffer, length);
        LocalFree(buffer);
    }
    SetLastError(code);
    return message;
}

} // namespace Corvane

#else

#include <cerrno>
#include <cstring>
#include <cwchar>

namespace Corvane {

namespace {

constexpr char32_t LargestCodePoint = 0x10FFFF;
constexpr char32_t FirstSurrogate = 0xD800;
constexpr char32_t LastSurrogate = 0xDFFF;
constexpr char32_t ReplacementCharacter = 0xFFFD;

bool IsContinuationByte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the sequence a lead byte starts, and the payload bits it carries; 0 for a byte that
// cannot start a sequence (a continuation byte or 0xF8 and above).
int SequenceLength(unsigned char lead, char32_t& payload) {
    if (lead < 0x80) {
        payload = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        payload = lead & 0x1F;
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        payload = lead & 0x0F;
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        payload = lead & 0x07;
        return 4;
    }
    return 0;
}

// The smallest code point that needs a sequence of this length; anything below is overlong.
char32_t SmallestCodePoint(int length) {
    static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    return smallest[length];
}

bool IsScalarValue(char32_t codePoint) {
    return codePoint <= LargestCodePoint &&
           (codePoint < FirstSurrogate || codePoint > LastSurrogate);
}

void AppendWide(char32_t codePoint, std::wstring& wide) {
    if constexpr (sizeof(wchar_t) >= 4) {
        wide.push_back(static_cast<wchar_t>(codePoint));
    } else if (codePoint < 0x10000) {
        wide.push_back(static_cast<wchar_t>(codePoint));
    } else {
        const char32_t offset = codePoint - 0x10000;
        wide.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
        wide.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
    }
}

// Decodes the sequence starting at position; returns the number of bytes it took, or 0 when the
// bytes there are not a well-formed sequence.
std::size_t DecodeOne(const std::string& text, std::size_t position, char32_t& codePoint) {
    const int length = SequenceLength(static_cast<unsigned char>(text[position]), codePoint);
    if (length == 0 || text.size() - position < static_cast<std::size_t>(length)) {
        return 0;
    }
    for (int index = 1; index < length; ++index) {
        const auto byte = static_cast<unsigned char>(text[position + index]);
        if (!IsContinuationByte(byte)) {
            return 0;
        }
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    if (codePoint < SmallestCodePoint(length) || !IsScalarValue(codePoint)) {
        return 0;
    }
    return static_cast<std::size_t>(length);
}

// The C library's messages come in the encoding of the current locale, so the locale decodes them.
std::wstring WidenLocaleText(const char* text) {
    std::mbstate_t state{};
    const char* source = text;
    const std::size_t length = std::mbsrtowcs(nullptr, &source, 0, &state);
    if (length == static_cast<std::size_t>(-1)) {
        return std::wstring(text, text + std::strlen(text));
    }
    std::wstring wide(length, L'\0');
    source = text;
    state = std::mbstate_t{};
    std::mbsrtowcs(wide.data(), &source, length, &state);
    return wide;
}

} // namespace

std::wstring ToWideString(const std::string& text) {
    if (text.empty()) {
        errno = EINVAL;
        throw LastErrorText();
    }
    std::wstring wide;
    wide.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeOne(text, position, codePoint);
        if (length == 0) {
            errno = EILSEQ;
            throw LastErrorText();
        }
        AppendWide(codePoint, wide);
        position += length;
    }
    return wide;
}

std::wstring ToWideStringReplacingInvalid(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeOne(text, position, codePoint);
        AppendWide(length == 0 ? ReplacementCharacter : codePoint, wide);
        position += length == 0 ? 1 : length;
    }
    return wide;
}

std::wstring LastErrorText() {
    const int code = errno;
    std::wstring message = WidenLocaleText(std::strerror(code));
    errno = code;
    return message;
}

} // namespace Corvane

#endif
