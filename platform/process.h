// Starting a program as a child process (no shell) and waiting for it.
#pragma once

#include <string>
#include <vector>

// Runs `argv[0]` with the argument vector `argv` and waits for it.
// Returns its exit status, 128 + signal when it was killed, or -1 when it could not be started.
// `keep_fds` lists descriptors the child inherits beyond 0, 1 and 2.
int run_process(const std::vector<std::string>& argv, const std::vector<int>& keep_fds = {});
