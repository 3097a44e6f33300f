// Entry point of the linker, shared by the vbind program, its tests and its
// fuzz target.
#pragma once

#include <string>
#include <vector>

// Links as the command line `args` (args[0] is the program path) says;
// returns the exit status: 0 success, 1 error. Each call starts from a clean
// state and leaves none behind, so a process may link many times. Only an
// interrupt (status 2) and the shared option parser's -help, -vers and bad
// option paths end the process instead of returning.
int linker_main(std::vector<std::string> args);
