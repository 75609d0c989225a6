#pragma once

#include <cstddef>
#include <future>

namespace Corvane {

// A pass over count items cut in two halves, the second on a core of its own.
class TwoCores {
public:
    // work(first, end, callingThread): 0 to the middle on this thread (callingThread true, where
    // progress may be reported), the middle to count on another; returns when both are done.
    template <typename Work> static void Split(std::size_t count, Work work) {
        const std::size_t middle = count / 2;
        std::future<void> second = std::async(std::launch::async, work, middle, count, false);
        work(std::size_t{0}, middle, true);
        second.get();
    }
};

} // namespace Corvane
