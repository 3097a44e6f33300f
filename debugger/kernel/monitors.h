// The monitor list as the rest of the kernel sees it; the monitors arrive
// with the expression evaluator, until then the list is empty.
#pragma once

#include <cstdio>

// The monitors as `monit` command lines ("monit /%c %s\n").
void WriteMonitorsAsCommands(std::FILE* file);
