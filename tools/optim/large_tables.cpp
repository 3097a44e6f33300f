#include "tools/optim/large_tables.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

// The table, or nullptr when there is no memory for it.
void* try_allocate(size_t bytes, size_t alignment) {
    // An empty table is a table all the same (a null result means no memory).
    if (bytes == 0) bytes = 1;
    if (bytes < kLargePage) {
        if (alignment <= alignof(std::max_align_t)) return std::malloc(bytes);
        return std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
    }
    const size_t whole = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* table = std::aligned_alloc(kLargePage, whole);
    if (table) advise_large_pages(table, whole);
    return table;
}

}  // namespace

void* allocate_large_table(size_t bytes, size_t alignment) {
    // No memory could hold it: waiting for some to come free would not help.
    if (bytes > size_t(-1) - kLargePage) throw std::bad_alloc();
    for (;;) {
        if (void* table = try_allocate(bytes, alignment)) return table;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void free_large_table(void* table) noexcept { std::free(table); }

void advise_large_pages(void* at, size_t bytes) {
#ifdef MADV_HUGEPAGE
    // Only advice: where large pages are not to be had, small ones serve.
    madvise(at, bytes, MADV_HUGEPAGE);
#else
    (void)at;
    (void)bytes;
#endif
}
