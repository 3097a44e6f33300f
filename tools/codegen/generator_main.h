// The code generator's entry: options, files, header checks, the record
// loop over the file and the end of the unit.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Returns the exit status: 0 no error reported, 1 an error or a start-up failure.
int generator_main(std::vector<std::string> args);

// Runs generator_main on a thread whose stack holds the deepest expression
// tree the reader accepts (the walks over a tree recurse once per level);
// when no such thread can be made, on the caller's stack. A harness whose
// inputs are small may ask for a smaller stack (bytes; 0 for the usual one).
int run_generator(std::vector<std::string> args, size_t stack_bytes = 0);
