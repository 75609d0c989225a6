#pragma once

#include <cstddef>
#include <string>

namespace Corvane {

// A size in bytes as people write it: a number with an optional binary suffix K, M, G or T
// (kibibytes to tebibytes), "4G" or "1536M" or "2.5G"; a bare number is bytes.
class MemorySize {
public:
    // Throws std::invalid_argument with a one-line text on anything else, zero included.
    static std::size_t Parse(const std::string& text);
    // The size in the largest unit that keeps it at 1 or more: "2 GiB", "1.5 GiB", "300 MiB".
    static std::string Text(std::size_t bytes);
};

} // namespace Corvane
