// Heap set-up for the batch programs of the toolchain: each reads its input,
// builds its tables, writes its output and ends, and on a large input most
// of its time can go to the system handing out fresh pages one at a time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Prepares the heap of a program that expects to hold about
// `expected_bytes` at once: freed memory stays with the program for the
// rest of the run, the heap grows in large steps, and its first
// `expected_bytes` ask the system for large pages where it grants them.
// Does nothing below a megabyte, and only tunes, never fails: a system that
// refuses a request leaves the heap as it was.
void prepare_batch_heap(std::size_t expected_bytes);

// The sum of the sizes of the regular files among `args` (others count
// nothing): the input of a program whose arguments name its files.
std::size_t input_bytes(const std::vector<std::string>& args);
