/*
 * Checks how NativePath turns program-style names, narrow or wide, into file system paths:
 * backslashes become separators and wide text becomes UTF-8. Names that cannot be encoded must
 * raise an exception, and the last test opens a real file through the result.
 */
#include "corvane/platform/FilePath.h"

#include "Utf8Cases.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Widens byte by byte, which is right only for ASCII; a multi-byte UTF-8 character would become
// several wide ones.
std::wstring Widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

TEST(NativePath, TurnsBackslashesIntoTheNativeSeparatorForNarrowAndWideNames) {
    for (const NativePathCase& pathCase : NativePathCases()) {
        SCOPED_TRACE(pathCase.name);
        EXPECT_EQ(Corvane::NativePath(std::string(pathCase.name)).native(), pathCase.genericForm);
        EXPECT_EQ(Corvane::NativePath(Widen(pathCase.name)).native(), pathCase.genericForm);
    }
}

// The C locale cannot encode these characters; the name must still reach the file system as UTF-8.
TEST(NativePath, EncodesWideNamesAsUtf8WhateverTheLocale) {
    // The test proves nothing under a UTF-8 locale, so it stops here unless the C locale is in
    // force.
    ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    EXPECT_EQ(Corvane::NativePath(std::wstring(L"gl\u00E9\\\u20AC\U0001F600.psh")).native(),
              "gl\xC3\xA9/\xE2\x82\xAC\xF0\x9F\x98\x80.psh");
}

TEST(NativePath, RefusesWideNamesWithoutAnEncoding) {
    // Neither value is a character: 0xD800 is half of a surrogate pair and 0x110000 lies one past
    // the largest code point.
    const std::wstring loneSurrogate(1, static_cast<wchar_t>(0xD800));
    const std::wstring aboveLargest(1, static_cast<wchar_t>(0x110000));
    // The second name starts with valid text, so a bad character must be refused wherever it
    // stands.
    for (const std::wstring& name : {loneSurrogate, L"ok\\" + aboveLargest}) {
        // Cleared first, so that the EILSEQ seen below comes from this call.
        errno = 0;
        try {
            Corvane::NativePath(name);
            ADD_FAILURE() << "no exception";
        } catch (const std::wstring& message) {
            EXPECT_EQ(errno, EILSEQ);
            const char* text = std::strerror(EILSEQ);
            EXPECT_EQ(message, std::wstring(text, text + std::strlen(text)));
        }
    }
}

// A file the program names with backslashes and non-ASCII characters opens through the stream.
TEST(NativePath, GivesAPathTheFileStreamsOpen) {
    // Created under the current directory, because the names opened below are relative.
    const std::filesystem::path directory =
        std::filesystem::current_path() / "native-path-\xC3\xA9";
    std::filesystem::create_directories(directory);
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // it is read.
    std::ofstream(directory / "\xE2\x82\xAC.txt") << "contents";

    for (const std::filesystem::path& path :
         {Corvane::NativePath(std::string("native-path-\xC3\xA9\\\xE2\x82\xAC.txt")),
          Corvane::NativePath(std::wstring(L"native-path-\u00E9\\\u20AC.txt"))}) {
        std::ifstream stream(path);
        std::string text;
        EXPECT_TRUE(std::getline(stream, text)) << path;
        EXPECT_EQ(text, "contents");
    }
    std::filesystem::remove_all(directory);
}

} // namespace
