// The platform layer's Windows implementation against the same table as the native tests. A small
// program rather than GoogleTest, which has no mingw build here; it prints each failure and exits
// non-zero when there is one.
#include "corvane/platform/FilePath.h"
#include "corvane/platform/TextServices.h"
#include "corvane/platform/Utf8Text.h"

#include "Utf8Cases.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Counts failed checks rather than failed cases, since one path case can add two. It decides the
// exit code.
int failures = 0;

void Fail(const std::string& name, const std::string& detail) {
    ++failures;
    std::printf("FAIL %s: %s\n", name.c_str(), detail.c_str());
}

std::string Describe(const std::wstring& text) {
    std::string description;
    for (const wchar_t unit : text) {
        // A Windows wchar_t has 16 bits, so four digits, the space and the terminator take six of
        // the eight bytes.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(unit));
        description += hex;
    }
    return "[" + description + "]";
}

void CheckEqual(const std::string& name, const std::wstring& actual, const std::wstring& expected) {
    if (actual != expected) {
        Fail(name, "got " + Describe(actual) + ", expected " + Describe(expected));
    }
}

// The system's text for a code, asked for independently of LastErrorText.
std::wstring SystemText(DWORD code) {
    LPWSTR buffer = nullptr;
    // With ALLOCATE_BUFFER the function stores a pointer to its own buffer, hence the cast of the
    // pointer's address and the LocalFree below. IGNORE_INSERTS leaves placeholders alone, as no
    // arguments are given.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    if (length == 0) {
        return L"(no system text for " + std::to_wstring(code) + L")";
    }
    std::wstring text(buffer, length);
    LocalFree(buffer);
    return text;
}

// Only for input that must be refused: CheckUtf8Case returns before this for decoded cases.
// Everything but empty input counts as an invalid sequence.
DWORD ExpectedCode(Utf8Outcome outcome) {
    return outcome == Utf8Outcome::EmptyInput ? ERROR_INVALID_PARAMETER
                                              : ERROR_NO_UNICODE_TRANSLATION;
}

void CheckUtf8Case(const Utf8Case& utf8Case) {
    const std::string name = std::string("ToWideString ") + utf8Case.name;
    if (utf8Case.outcome == Utf8Outcome::Decoded) {
        // A refusal arrives as a thrown std::wstring. Catching it turns it into one failure and
        // lets the remaining cases run.
        try {
            CheckEqual(name, Corvane::ToWideString(utf8Case.bytes),
                       ExpectedWide(utf8Case.codePoints));
        } catch (const std::wstring& message) {
            Fail(name, "threw " + Describe(message));
        }
        return;
    }
    // Only the text can be checked: throwing resets the thread's last error on this runtime.
    SetLastError(ERROR_SUCCESS);
    try {
        const std::wstring decoded = Corvane::ToWideString(utf8Case.bytes);
        // Reached only when nothing was thrown, which is itself the failure.
        Fail(name, "no exception, decoded " + Describe(decoded));
    } catch (const std::wstring& message) {
        CheckEqual(name, message, SystemText(ExpectedCode(utf8Case.outcome)));
    }
}

void CheckLenientCase(const LenientUtf8Case& lenientCase) {
    CheckEqual(std::string("ToWideStringReplacingInvalid ") + lenientCase.name,
               Corvane::ToWideStringReplacingInvalid(lenientCase.bytes),
               ExpectedWide(lenientCase.codePoints));
}

void CheckLastErrorText() {
    for (const DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_PARAMETER}) {
        SetLastError(code);
        CheckEqual("LastErrorText " + std::to_string(code), Corvane::LastErrorText(),
                   SystemText(code));
        // Reading the text must leave the code in place, so that a caller can still ask for it
        // afterwards.
        if (GetLastError() != code) {
            Fail("LastErrorText " + std::to_string(code), "changed the last error");
        }
    }
    // A code with the customer bit set has no system text.
    const DWORD unknown = 0x20001234;
    SetLastError(unknown);
    CheckEqual("LastErrorText unknown code", Corvane::LastErrorText(),
               L"Unknown error " + std::to_wstring(unknown));
}

void CheckNativePaths() {
    for (const NativePathCase& pathCase : NativePathCases()) {
        const std::string name = std::string("NativePath ") + pathCase.name;
        const std::string narrow = pathCase.name;
        // The case's name is also its path. Copying byte by byte into wide characters is right
        // only for ASCII, so the names must stay ASCII.
        const std::wstring wide(narrow.begin(), narrow.end());
        // The narrow and the wide overload have to agree on the form with forward slashes.
        if (Corvane::NativePath(narrow).generic_string() != pathCase.genericForm ||
            Corvane::NativePath(wide).generic_string() != pathCase.genericForm) {
            Fail(name, "generic form " + Corvane::NativePath(narrow).generic_string());
        }
        // The native form must keep the text as given; only the generic form may change
        // separators.
        CheckEqual(name, Corvane::NativePath(narrow).native(), wide);
    }
}

void CheckFileOpens() {
    const std::filesystem::path directory = std::filesystem::current_path() / L"native-path-\u00E9";
    std::filesystem::create_directories(directory);
    // The temporary stream closes at the end of this statement, so the contents are on disk before
    // they are read.
    std::ofstream(directory / L"\u20AC.txt") << "contents";
    // These are relative paths; they work because the directory was made under the current one.
    const std::filesystem::path paths[] = {
        Corvane::NativePath(std::string("native-path-\xC3\xA9\\\xE2\x82\xAC.txt")),
        Corvane::NativePath(std::wstring(L"native-path-\u00E9\\\u20AC.txt"))};
    for (const std::filesystem::path& path : paths) {
        // Closed at the end of each pass, since Windows would not remove the directory with the
        // file still open.
        std::ifstream stream(path);
        std::string text;
        if (!std::getline(stream, text) || text != "contents") {
            Fail("NativePath opens " + path.u8string(), "read \"" + text + "\"");
        }
    }
    std::filesystem::remove_all(directory);
}

// Start-up messages leave as UTF-8; a lone surrogate is replaced there and refused by the strict
// form.
void CheckUtf8Encoding() {
    // The last character takes two units here, D83D DE00, which must join into one four-byte
    // sequence.
    if (Corvane::ToUtf8String(L"caf\u00E9 \U0001F600") != "caf\xC3\xA9 \xF0\x9F\x98\x80") {
        Fail("ToUtf8String", "wrong bytes for a 2- and a 4-byte sequence");
    }
    std::wstring loneSurrogate = L"a";
    loneSurrogate.push_back(static_cast<wchar_t>(0xD800));
    if (Corvane::ToUtf8String(loneSurrogate) != "a\xEF\xBF\xBD") {
        Fail("ToUtf8String", "a lone surrogate is not replaced by U+FFFD");
    }
    std::string utf8;
    if (Corvane::TryToUtf8String(loneSurrogate, utf8)) {
        Fail("TryToUtf8String", "a lone surrogate was accepted");
    }
}

} // namespace

int wmain() {
    // Kept in a variable because its size goes into the summary, which counts only these strict
    // cases, while the failures are those of all checks.
    const std::vector<Utf8Case> cases = Utf8Cases();
    for (const Utf8Case& utf8Case : cases) {
        CheckUtf8Case(utf8Case);
    }
    for (const LenientUtf8Case& lenientCase : LenientUtf8Cases()) {
        CheckLenientCase(lenientCase);
    }
    CheckLastErrorText();
    CheckNativePaths();
    CheckFileOpens();
    CheckUtf8Encoding();
    std::printf("%s: %d UTF-8 cases, %d failures\n", failures == 0 ? "PASSED" : "FAILED",
                static_cast<int>(cases.size()), failures);
    return failures == 0 ? 0 : 1;
}
