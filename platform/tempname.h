// Unique temporary file names.
#pragma once

#include <string>

// A name for a new temporary file in `directory` ("" = current directory) that
// no file has yet; the file is created empty so the name stays reserved.
// Returns "" when no name can be made.
std::string make_temp_name(const std::string& directory);
