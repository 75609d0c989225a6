#include "corvane/platform/BulkHeap.h"

// Any C library header tells which C library this is.
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace Corvane {

namespace {

#if defined(__GLIBC__)
// Address space only, for huge pages to cover; beyond it the heap grows as usual.
const std::size_t HugePageReach = std::size_t{4} << 30;
const std::uintptr_t HugePageSize = std::uintptr_t{2} << 20;

// Grows the heap's top by reach without touching it, marks it for huge pages and gives it back:
// the top is never trimmed, so later blocks are carved from the marked space.
void MarkHeapTopForHugePages(std::size_t reach) {
    void* block = std::malloc(reach);
    if (block == nullptr) {
        return;
    }
    const std::uintptr_t first =
        (reinterpret_cast<std::uintptr_t>(block) + HugePageSize - 1) & ~(HugePageSize - 1);
    madvise(reinterpret_cast<void*>(first), reach - HugePageSize, MADV_HUGEPAGE);
    std::free(block);
}
#endif

} // namespace

void BulkHeap::Prepare() {
#if defined(__GLIBC__)
    // Large blocks from the heap rather than from mappings of their own, which free would unmap.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
    MarkHeapTopForHugePages(HugePageReach);
#endif
}

} // namespace Corvane
