#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>

namespace Corvane {

// The product of sizes a file claims, or nothing when it does not fit in 64 bits: a claim that
// large is refused before anything is allocated for it.
inline std::optional<std::uint64_t> CheckedProduct(std::initializer_list<std::uint64_t> factors) {
    std::uint64_t product = 1;
    for (std::uint64_t factor : factors) {
        if (factor != 0 && product > std::numeric_limits<std::uint64_t>::max() / factor) {
            return std::nullopt;
        }
        product *= factor;
    }
    return product;
}

} // namespace Corvane
