/*
 * Turns a --memory argument into a byte count and a byte count back into readable text. Both
 * directions step by 1024 per unit, so Suffixes and UnitNames must stay in the same ascending
 * order.
 */
#include "MemorySize.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Corvane {

namespace {

const char* const Suffixes = "KMGT";
const char* const UnitNames[] = {"KiB", "MiB", "GiB", "TiB"};

} // namespace

std::size_t MemorySize::Parse(const std::string& text) {
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    double bytes = number;
    const std::string suffix = end == nullptr ? std::string() : std::string(end);
    bool valid = end != text.c_str() && std::isfinite(number) && number > 0.0 &&
                 (text[0] >= '0' && text[0] <= '9');
    if (valid && !suffix.empty()) {
        const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(suffix[0])));
        // The position in Suffixes gives the power of 1024: for "2.5G" found is 2 past the start,
        // so 2.5 * 1024^3 = 2684354560 bytes.
        const char* found = unit == '\0' ? nullptr : std::strchr(Suffixes, unit);
        const std::string rest = suffix.substr(1);
        valid = found != nullptr && (rest.empty() || rest == "B" || rest == "iB" || rest == "b");
        bytes = valid ? number * std::pow(1024.0, static_cast<double>(found - Suffixes + 1)) : 0.0;
    }
    // The limit converted to double may round up to 2^64, so >= is needed to keep the cast below
    // in range. "0.5" is refused here, while "0.5K" gives 512.
    if (!valid || bytes < 1.0 ||
        bytes >= static_cast<double>(std::numeric_limits<std::size_t>::max())) {
        throw std::invalid_argument("--memory wants a size such as 4G, 1536M or 2.5G, not '" +
                                    text + "'");
    }
    return static_cast<std::size_t>(bytes);
}

std::string MemorySize::Text(std::size_t bytes) {
    double value = static_cast<double>(bytes);
    const char* unit = "bytes";
    // Stops at TiB however large the value: 1610612736 is divided three times and gives "1.5 GiB".
    for (const char* name : UnitNames) {
        if (value < 1024.0) {
            break;
        }
        value /= 1024.0;
        unit = name;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3g %s", value, unit);
    return text;
}

} // namespace Corvane
