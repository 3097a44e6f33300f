// Memory for the optimiser's per-line storage (the line store, the engine's
// tried records and runs). A block of a hundred thousand statements keeps
// tens of megabytes of it, and the rules reach it anywhere (a branch to a
// label far away, the lines that name it): in memory mapped a small page
// at a time, nearly every such reach also missed the address translation
// cache. Tables of a large page or more are asked to be mapped in large
// pages where the system offers them (it may not: they are then as any
// other memory); smaller ones come from the heap.
#pragma once

#include <cstddef>
#include <new>

// At least `bytes` aligned to `alignment` (a power of two no greater than
// a large page), given back with free_large_table. Running out of memory is
// handled as operator new handles it: the new-handler is called (a
// program's ends it with its message) and the allocation tried again; with
// none, std::bad_alloc is thrown.
void* allocate_large_table(size_t bytes, size_t alignment);
void free_large_table(void* table) noexcept;
// Asks that the memory from `at` (at a large page) be mapped in large pages
// where the system offers them.
void advise_large_pages(void* at, size_t bytes);

// A vector's allocator that takes its storage as above.
template <class T>
struct LargeTableAllocator {
    using value_type = T;
    LargeTableAllocator() = default;
    template <class U>
    LargeTableAllocator(const LargeTableAllocator<U>&) {}
    T* allocate(size_t count) {
        if (count > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(allocate_large_table(count * sizeof(T), alignof(T)));
    }
    void deallocate(T* table, size_t) noexcept { free_large_table(table); }
    template <class U>
    bool operator==(const LargeTableAllocator<U>&) const {
        return true;
    }
};
