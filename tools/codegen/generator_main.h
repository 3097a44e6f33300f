// The code generator's entry: options, files, header checks, the record
// loop over the file and the end of the unit.
#pragma once
#include <string>
#include <vector>

// Returns the exit status: 0 no error reported, 1 an error or a start-up failure.
int generator_main(std::vector<std::string> args);
