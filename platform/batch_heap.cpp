#include "platform/batch_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t kSmallest = std::size_t(1) << 20;
// Blocks below this size come from the heap, whose freed pages serve the
// next block (the largest threshold the C library takes on 64-bit hosts).
constexpr int kMapThreshold = 32 << 20;
constexpr std::size_t kMostReserved = std::size_t(1) << 30;

}  // namespace

void prepare_batch_heap(std::size_t expected_bytes) {
    if (expected_bytes < kSmallest) return;
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    const std::size_t reserved = std::min(expected_bytes, kMostReserved);
    // One growth of the heap by the expected size: the pages are only
    // promised, not touched, until the program uses them.
    mallopt(M_TOP_PAD, int(reserved));
    void* probe = std::malloc(kSmallest);
    mallopt(M_TOP_PAD, kMapThreshold);
    if (!probe) return;
#ifdef MADV_HUGEPAGE
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(probe) + page - 1) & ~(page - 1);
    const uintptr_t to = uintptr_t(sbrk(0)) & ~(page - 1);
    // Only the heap's own growth: a block from elsewhere (a checking
    // allocator's, say) leaves the range empty or far too long.
    if (to > from && to - from <= reserved + 2 * std::size_t(kMapThreshold))
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
    std::free(probe);
}

std::size_t input_bytes(const std::vector<std::string>& args) {
    std::size_t total = 0;
    for (const std::string& a : args) {
        struct stat st {};
        if (!a.empty() && stat(a.c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += std::size_t(st.st_size);
    }
    return total;
}
