#include "corvane/main/Application.h"
#include "corvane/platform/Utf8Text.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

int ReportStartupError(const std::string& utf8Message) {
    std::cerr << utf8Message << '\n';
    return EXIT_FAILURE;
}

} // namespace

// Start-up errors arrive as bare texts (wide for the renderer and the shaders, narrow for the
// volume); nothing below catches them, so this is where they reach the user.
int main(int argc, char** argv) {
    const std::string caption = "Corvane - CT volume ray caster";
    try {
        Corvane::Application application(argc, argv, 0, 0, 800, 600, caption);
    } catch (const wchar_t* message) {
        return ReportStartupError(Corvane::ToUtf8String(message));
    } catch (const std::wstring& message) {
        return ReportStartupError(Corvane::ToUtf8String(message));
    } catch (const char* message) {
        return ReportStartupError(message);
    }
    return EXIT_SUCCESS;
}
