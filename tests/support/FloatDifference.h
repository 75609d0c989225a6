#pragma once

#include <cstddef>

namespace Corvane::Testing {

// The largest absolute difference between two runs of floats of the same length, and where it
// lies, for a tolerance check that names the worst element.
struct FloatDifference {
    float largest = 0.0f;
    std::size_t index = 0;

    static FloatDifference Largest(const float* actual, const float* expected, std::size_t count);
};

} // namespace Corvane::Testing
