#include "core/platform/large_buffer.h"

#include <cstdlib>

#include <sys/mman.h>

namespace kvn::largeBuffer {

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}

void* allocate(std::size_t bytes) {
    // Whole huge pages, aligned to one, so the kernel can back all of it with them.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* buffer = std::aligned_alloc(kHugePage, rounded);
#ifdef MADV_HUGEPAGE
    // Advice only: where huge pages are off, it is plain memory.
    if (buffer) ::madvise(buffer, rounded, MADV_HUGEPAGE);
#endif
    return buffer;
}

void release(void* buffer) { std::free(buffer); }

}  // namespace kvn::largeBuffer
