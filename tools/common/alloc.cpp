/*
 * Turns a failed allocation into the end of the program, so callers of alloc_node need no null
 * test.
 */
#include "tools/common/alloc.h"

#include <cstdlib>
#include <new>

#include "tools/common/fatal.h"

void fail_no_memory() {
    write_stderr("no memory\n");
    std::exit(1);
}

void end_when_memory_runs_out() {
    std::set_new_handler([] { fail_no_memory(); });
}

LinkedBlock* alloc_node(size_t size, LinkedBlock* link) {
    if (size < sizeof(LinkedBlock)) size = sizeof(LinkedBlock);
    auto* block = static_cast<LinkedBlock*>(std::calloc(1, size));
    if (!block) fail_no_memory();
    block->link = link;
    return block;
}

LinkedBlock* free_node(LinkedBlock* block, LinkedBlock* successor) {
    // `successor` is already a copy, so free_node(b, b->link) works although b is gone afterwards.
    std::free(block);
    return successor;
}
