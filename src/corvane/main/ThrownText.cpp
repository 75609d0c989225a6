/*
 * Turns a caught exception into printable text by rethrowing it and letting the catch clauses sort
 * it by type. Both methods need a non-null pointer, since rethrowing a null one is undefined.
 */
#include "corvane/main/ThrownText.h"

#include "corvane/platform/Utf8Text.h"

namespace Corvane {

std::string ThrownText::Of(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const wchar_t* message) {
        return ToUtf8String(message);
    } catch (const std::wstring& message) {
        return ToUtf8String(message);
    } catch (const char* message) {
        return message;
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        // A thrown type without a clause above, such as an int, ends here.
        return "an error of unknown kind";
    }
}

bool ThrownText::IsBare(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const wchar_t*) {
        return true;
    } catch (const std::wstring&) {
        return true;
    } catch (const char*) {
        return true;
    } catch (...) {
        // Exceptions derived from std::exception land here too, so they count as not bare.
        return false;
    }
}

} // namespace Corvane
