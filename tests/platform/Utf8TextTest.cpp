/*
 * Checks the conversion from wide text to UTF-8 in its two forms. ToUtf8String puts U+FFFD in
 * place of whatever cannot be encoded, while TryToUtf8String returns false for it.
 */
#include "corvane/platform/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace Corvane {
namespace {

TEST(Utf8TextTest, EncodesEveryLengthOfSequence) {
    // The cases sit on both sides of each change in length: U+07FF takes two bytes and U+0800
    // three, U+FFFF three and U+10000 four. The NUL strings are built with a count, since a plain
    // literal would end up empty.
    const struct {
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {L"", ""},
        {L"[ERROR] Opengl 2.1 required.", "[ERROR] Opengl 2.1 required."},
        {std::wstring(1, L'\0'), std::string(1, '\0')},
        {L"\u00e9", "\xc3\xa9"},
        {L"\u07ff", "\xdf\xbf"},
        {L"\u0800", "\xe0\xa0\x80"},
        {L"\u20ac", "\xe2\x82\xac"},
        {L"\uffff", "\xef\xbf\xbf"},
        {L"\U00010000", "\xf0\x90\x80\x80"},
        {L"\U0001f600", "\xf0\x9f\x98\x80"},
        {L"\U0010ffff", "\xf4\x8f\xbf\xbf"},
        {L"caf\u00e9 \u20ac", "caf\xc3\xa9 \xe2\x82\xac"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ToUtf8String(testCase.wide), testCase.utf8) << testCase.utf8;
    }
}

// A message must still reach the console when it holds something that has no UTF-8 form.
TEST(Utf8TextTest, ReplacesWhatHasNoEncoding) {
    const std::string replacement = "\xef\xbf\xbd";
    std::wstring loneHigh = L"a";
    // Appended as a number because a universal character name in a literal may not denote a
    // surrogate.
    loneHigh.push_back(static_cast<wchar_t>(0xD800));
    loneHigh.push_back(L'b');
    EXPECT_EQ(ToUtf8String(loneHigh), "a" + replacement + "b");

    std::wstring loneLow;
    loneLow.push_back(static_cast<wchar_t>(0xDFFF));
    EXPECT_EQ(ToUtf8String(loneLow), replacement);

    // A 16-bit wchar_t would cut 0x110000 down to 0, a valid character, so the case applies only
    // to 32-bit ones.
    if (sizeof(wchar_t) == 4) {
        std::wstring beyondUnicode;
        beyondUnicode.push_back(static_cast<wchar_t>(0x110000));
        EXPECT_EQ(ToUtf8String(beyondUnicode), replacement);
    }
}

// Names must not be changed on the way: the strict form refuses what the lenient one replaces.
TEST(Utf8TextTest, StrictFormRefusesWhatHasNoEncoding) {
    std::string utf8;
    ASSERT_TRUE(TryToUtf8String(L"caf\u00e9 \U0001f600", utf8));
    EXPECT_EQ(utf8, "caf\xc3\xa9 \xf0\x9f\x98\x80");
    // The string still holds the previous result, so success on empty input must also clear it.
    ASSERT_TRUE(TryToUtf8String(L"", utf8));
    EXPECT_EQ(utf8, "");

    std::wstring loneSurrogate = L"a";
    loneSurrogate.push_back(static_cast<wchar_t>(0xDC00));
    EXPECT_FALSE(TryToUtf8String(loneSurrogate, utf8));
}

} // namespace
} // namespace Corvane
