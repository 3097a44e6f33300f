// Starting a program as a child process (no shell) and waiting for it.
#pragma once

#include <string>
#include <vector>

// Runs `argv[0]` with the argument vector `argv` and waits for it.
// Returns its exit status, 128 + signal when it was killed (the signal is also
// stored in `*killed_by`, which is 0 otherwise), or -1 when it could not be started.
// `keep_fds` lists descriptors the child inherits beyond 0, 1 and 2.
int run_process(const std::vector<std::string>& argv, const std::vector<int>& keep_fds = {},
                int* killed_by = nullptr);

// Safe in a signal handler: interrupts the child that run_process is waiting
// for (SIGINT, so that it cleans up as on Ctrl-C), waits for it to end, and
// kills it when it has not ended within two seconds. Nothing when none runs.
void end_running_process();
