#pragma once

// The UTF-8 cases ToWideString must get right, shared by the native tests and the Windows build
// that runs under wine, so both platforms are held to the same table.

#include <string>
#include <vector>

enum class Utf8Outcome {
    Decoded,
    // The platform's "invalid argument": ERROR_INVALID_PARAMETER on Windows, EINVAL elsewhere.
    EmptyInput,
    // The platform's "no such character": ERROR_NO_UNICODE_TRANSLATION on Windows, EILSEQ
    // elsewhere.
    Malformed,
};

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u32string codePoints;
    Utf8Outcome outcome;
};

inline std::vector<Utf8Case> Utf8Cases() {
    using O = Utf8Outcome;
    return {
        {"ascii", "glsl", U"glsl", O::Decoded},
        {"two-byte e acute", "\xC3\xA9", U"\u00E9", O::Decoded},
        {"three-byte euro sign", "\xE2\x82\xAC", U"\u20AC", O::Decoded},
        {"four-byte emoji", "\xF0\x9F\x98\x80", U"\U0001F600", O::Decoded},
        {"mixed lengths", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", U"a\u00E9\u20AC\U0001F600z",
         O::Decoded},
        {"embedded NUL", std::string("a\0b", 3), std::u32string(U"a\0b", 3), O::Decoded},
        {"largest one-byte", "\x7F", U"\u007F", O::Decoded},
        {"smallest two-byte", "\xC2\x80", U"\u0080", O::Decoded},
        {"largest two-byte", "\xDF\xBF", U"\u07FF", O::Decoded},
        {"smallest three-byte", "\xE0\xA0\x80", U"\u0800", O::Decoded},
        {"just below the surrogates", "\xED\x9F\xBF", U"\uD7FF", O::Decoded},
        {"just above the surrogates", "\xEE\x80\x80", U"\uE000", O::Decoded},
        {"largest three-byte", "\xEF\xBF\xBF", U"\uFFFF", O::Decoded},
        {"smallest four-byte", "\xF0\x90\x80\x80", U"\U00010000", O::Decoded},
        {"largest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", O::Decoded},
        {"empty", "", U"", O::EmptyInput},
        {"overlong two-byte NUL", "\xC0\x80", U"", O::Malformed},
        {"overlong two-byte", "\xC1\xBF", U"", O::Malformed},
        {"overlong three-byte slash", "\xE0\x80\xAF", U"", O::Malformed},
        {"overlong four-byte slash", "\xF0\x80\x80\xAF", U"", O::Malformed},
        {"first surrogate", "\xED\xA0\x80", U"", O::Malformed},
        {"last surrogate", "\xED\xBF\xBF", U"", O::Malformed},
        {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", U"", O::Malformed},
        {"above U+10FFFF", "\xF4\x90\x80\x80", U"", O::Malformed},
        {"lead byte above F4", "\xF5\x80\x80\x80", U"", O::Malformed},
        {"five-byte form", "\xF8\x88\x80\x80\x80", U"", O::Malformed},
        {"byte FF", "\xFF", U"", O::Malformed},
        {"truncated two-byte", "\xC3", U"", O::Malformed},
        {"truncated three-byte", "\xE2\x82", U"", O::Malformed},
        {"truncated four-byte", "\xF0\x9F\x98", U"", O::Malformed},
        {"truncated after valid text", "ab\xE2\x82", U"", O::Malformed},
        {"lead byte followed by ASCII", "\xC3(", U"", O::Malformed},
        {"stray continuation byte", "\x80", U"", O::Malformed},
        {"stray continuation inside text",
         "a\xBF"
         "b",
         U"", O::Malformed},
    };
}

// What ToWideStringReplacingInvalid makes of text that is not all UTF-8: U+FFFD for each byte
// that starts no well-formed sequence, the rest decoded. Only cases where both platforms'
// replacement rules agree.
struct LenientUtf8Case {
    const char* name;
    std::string bytes;
    std::u32string codePoints;
};

inline std::vector<LenientUtf8Case> LenientUtf8Cases() {
    return {
        {"empty", "", U""},
        {"valid text unchanged", "a\xC3\xA9\xF0\x9F\x98\x80z", U"a\u00E9\U0001F600z"},
        {"Latin-1 byte in a log",
         "0:1(6): error: `und\xE9"
         "clared' undeclared",
         U"0:1(6): error: `und\uFFFDclared' undeclared"},
        {"byte FF", "\xFF", U"\uFFFD"},
        {"lead byte followed by ASCII", "\xC3(", U"\uFFFD("},
        {"stray continuation bytes",
         "a\x80\xBF"
         "b",
         U"a\uFFFD\uFFFDb"},
    };
}

// The wide string a decoded case must give: code points where wchar_t has 32 bits, UTF-16 with
// surrogate pairs where it has 16.
inline std::wstring ExpectedWide(const std::u32string& codePoints) {
    std::wstring wide;
    for (const char32_t codePoint : codePoints) {
        if (sizeof(wchar_t) == 2 && codePoint >= 0x10000) {
            const char32_t offset = codePoint - 0x10000;
            wide.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(codePoint));
        }
    }
    return wide;
}

// Names as the program writes them, and the generic form (forward slashes) each must become.
struct NativePathCase {
    const char* name;
    const char* genericForm;
};

inline std::vector<NativePathCase> NativePathCases() {
    return {
        {"data\\VisMale.raw", "data/VisMale.raw"},
        {"glsl\\pixelShader.psh", "glsl/pixelShader.psh"},
        {"a\\b\\c.txt", "a/b/c.txt"},
        {"plain.txt", "plain.txt"},
        {"", ""},
    };
}
