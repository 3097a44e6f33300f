// Allocation that ends the program when memory runs out, and linked blocks.
#pragma once

#include <cstddef>

// A heap block whose first machine word links to another block.
struct LinkedBlock {
    LinkedBlock* link;
};

// A zero-filled block of `size` bytes (at least a link) whose first word is `link`.
// Ends the program with "no memory" and status 1 when memory is exhausted.
LinkedBlock* alloc_node(size_t size, LinkedBlock* link);
// Releases `block` and returns `successor`.
LinkedBlock* free_node(LinkedBlock* block, LinkedBlock* successor);
// Ends the program with "no memory" and status 1.
[[noreturn]] void fail_no_memory();
// From here on, memory running out anywhere (operator new) ends the program
// as fail_no_memory does, as any other fatal error ends it.
void end_when_memory_runs_out();
