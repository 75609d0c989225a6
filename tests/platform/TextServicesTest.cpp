/*
 * Runs the shared UTF-8 tables through the strict and the lenient decoder, and checks the text
 * given for the current errno. The strict form reports failure twice, by errno and by a thrown
 * wide string with the system's text for the same code, and both must agree.
 */
#include "corvane/platform/TextServices.h"

#include "Utf8Cases.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// The C library's text for an error code. The tests run in the C locale, where it is ASCII.
std::wstring SystemText(int code) {
    const char* text = std::strerror(code);
    return std::wstring(text, text + std::strlen(text));
}

// Meant for refused input only: Decoded would also give EILSEQ here, so the caller deals with that
// outcome first.
int ExpectedErrno(Utf8Outcome outcome) {
    return outcome == Utf8Outcome::EmptyInput ? EINVAL : EILSEQ;
}

TEST(ToWideString, DecodesValidAndRefusesEmptyOrMalformedInputWithTheSystemsText) {
    for (const Utf8Case& utf8Case : Utf8Cases()) {
        SCOPED_TRACE(utf8Case.name);
        if (utf8Case.outcome == Utf8Outcome::Decoded) {
            EXPECT_EQ(Corvane::ToWideString(utf8Case.bytes), ExpectedWide(utf8Case.codePoints));
            continue;
        }
        // Cleared for each case, so a code left by the case before cannot satisfy the check.
        errno = 0;
        try {
            Corvane::ToWideString(utf8Case.bytes);
            ADD_FAILURE() << "no exception";
        } catch (const std::wstring& message) {
            const int code = ExpectedErrno(utf8Case.outcome);
            EXPECT_EQ(errno, code);
            EXPECT_EQ(message, SystemText(code));
        }
    }
}

TEST(ToWideStringReplacingInvalid, DecodesWhatItCanAndMarksEveryBadByte) {
    for (const LenientUtf8Case& lenientCase : LenientUtf8Cases()) {
        SCOPED_TRACE(lenientCase.name);
        // Only the bad byte is replaced: C3 followed by an opening bracket gives U+FFFD and then
        // the bracket, which is not swallowed as part of a sequence.
        EXPECT_EQ(Corvane::ToWideStringReplacingInvalid(lenientCase.bytes),
                  ExpectedWide(lenientCase.codePoints));
    }
    // Every text the strict form decodes comes out the same.
    for (const Utf8Case& utf8Case : Utf8Cases()) {
        if (utf8Case.outcome == Utf8Outcome::Decoded) {
            EXPECT_EQ(Corvane::ToWideStringReplacingInvalid(utf8Case.bytes),
                      ExpectedWide(utf8Case.codePoints))
                << utf8Case.name;
        }
    }
}

TEST(LastErrorText, GivesTheTextOfTheCurrentErrorAndLeavesItSet) {
    for (const int code : {ENOENT, EACCES, EILSEQ}) {
        errno = code;
        EXPECT_EQ(Corvane::LastErrorText(), SystemText(code));
        // Fetching the text must not disturb errno, so a caller can still examine the code
        // afterwards.
        EXPECT_EQ(errno, code);
    }
}

} // namespace
