/*
 * Walks two float arrays in step and keeps the biggest absolute gap together with its index.
 */
#include "FloatDifference.h"

#include <cmath>

namespace Corvane::Testing {

FloatDifference FloatDifference::Largest(const float* actual, const float* expected,
                                         std::size_t count) {
    FloatDifference worst;
    for (std::size_t index = 0; index < count; ++index) {
        const float difference = std::fabs(actual[index] - expected[index]);
        // Strictly greater, so the first of equal differences keeps its index, and count 0 returns
        // 0 at index 0.
        if (difference > worst.largest) {
            worst = {difference, index};
        }
    }
    return worst;
}

} // namespace Corvane::Testing
