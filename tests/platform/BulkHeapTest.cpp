#include "corvane/platform/BulkHeap.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace Corvane {
namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
std::size_t PageBytes() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Resident pages of this process, from /proc/self/statm.
std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t total = 0;
    std::size_t resident = 0;
    statm >> total >> resident;
    return resident * PageBytes();
}

// What the start-up relies on: a large block, once freed, stays in the process, touched, for the
// next stage's blocks (the C library's default gives it back to the system at once).
TEST(BulkHeapTest, FreedLargeBlocksStayInTheProcess) {
    BulkHeap::Prepare();
    const std::size_t blockBytes = std::size_t{64} << 20;
    char* block = static_cast<char*>(std::malloc(blockBytes));
    ASSERT_NE(block, nullptr);
    // Written through volatile, so that the block is not optimised away.
    volatile char* bytes = block;
    for (std::size_t page = 0; page < blockBytes; page += PageBytes()) {
        bytes[page] = 1;
    }
    const std::size_t residentWithBlock = ResidentBytes();
    std::free(block);
    EXPECT_GT(ResidentBytes() + blockBytes / 2, residentWithBlock);
}
#endif

} // namespace
} // namespace Corvane
