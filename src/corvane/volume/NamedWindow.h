#pragma once

#include <optional>
#include <string>

namespace Corvane {

// A display window's ends as the command line gives them: a name, "bone", "soft" or "brain" (the
// usual radiology windows in Hounsfield units: level 300 / width 1500, 40 / 400, 40 / 80), or
// "LOW,HIGH" in the scan's own values, LOW below HIGH, both finite.
struct NamedWindow {
    double low;
    double high;
    // Whether a name gave the ends, rather than two numbers.
    bool named;

    // None for any other text.
    static std::optional<NamedWindow> Parse(const std::string& text);
};

} // namespace Corvane
