// The run engine's state that commands outside it read and set: the stop
// flag (atomic: Escape, `stop` and a second thread may raise it while a
// command runs) and the nesting count of runs in progress.
#pragma once

#include <atomic>

// Raises the stop flag; loops and runs end at their next test of it.
void RequestStop();
// True while the stop flag is raised.
bool StopRequested();
// Lowers it (at the start of a run or a top-level command line).
void ClearStop();

// Runs of the run/step engine in progress (0: none).
int RunNesting();
