// Entry point of the linker, shared by the vbind program and its tests.
#pragma once

#include <string>
#include <vector>

// Links as the command line `args` (args[0] is the program path) says;
// returns the exit status: 0 success, 1 error (2 on an interrupt, which exits).
int linker_main(std::vector<std::string> args);
