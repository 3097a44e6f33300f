// The full path of the running program (the driver finds its passes beside it,
// the linker its lib directory).
#pragma once

#include <string>

// Absolute path of the running executable; falls back to `argv0` when it cannot be had.
std::string self_program_path(const std::string& argv0);
