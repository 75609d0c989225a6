#pragma once

namespace Corvane {

// Opening a scan at its own grid hands hundreds of megabytes from stage to stage: the reader's
// image, the viewer's bytes, the driver's textures. The first write to a fresh page is what costs
// there, about 3 ms per megabyte on a virtual machine, as much as the work itself. So the heap
// keeps what is freed, for the next stage to reuse, and asks for huge pages, a fault per 2 MiB.
class BulkHeap {
public:
    // For the whole process, from the call on; a no-op where the C library offers no such knobs.
    static void Prepare();
};

} // namespace Corvane
