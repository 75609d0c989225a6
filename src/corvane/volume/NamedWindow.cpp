/*
 * Reads a display window from text, trying the fixed names first and then two numbers split at the
 * first comma. Names match exactly, case included, and failure is an empty optional rather than an
 * exception.
 */
#include "corvane/volume/NamedWindow.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace Corvane {

namespace {

struct Name {
    const char* name;
    double low;
    double high;
};

const std::array<Name, 3> Names = {{
    {"bone", -450.0, 1050.0},
    {"soft", -160.0, 240.0},
    {"brain", 0.0, 80.0},
}};

} // namespace

std::optional<NamedWindow> NamedWindow::Parse(const std::string& text) {
    for (const Name& window : Names) {
        if (text == window.name) {
            return NamedWindow{window.low, window.high, true};
        }
    }
    const std::string::size_type comma = text.find(',');
    if (comma == std::string::npos) {
        return std::nullopt;
    }
    const std::string lowText = text.substr(0, comma);
    const std::string highText = text.substr(comma + 1);
    char* lowEnd = nullptr;
    char* highEnd = nullptr;
    const double low = std::strtod(lowText.c_str(), &lowEnd);
    const double high = std::strtod(highText.c_str(), &highEnd);
    // strtod stops at the first character it can't use, so "1,2,3" fails on the second comma.
    // Empty halves need their own check, because there the end pointer already stands on the
    // terminator.
    if (lowText.empty() || highText.empty() || *lowEnd != '\0' || *highEnd != '\0' ||
        !std::isfinite(low) || !std::isfinite(high) || !(low < high)) {
        return std::nullopt;
    }
    return NamedWindow{low, high, false};
}

} // namespace Corvane
