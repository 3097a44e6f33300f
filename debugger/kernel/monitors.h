// The monitor list as the rest of the kernel sees it; the monitors arrive
// with the expression evaluator, until then the list is empty.
#pragma once

#include <cstdio>

// The monitors as `monit` command lines ("monit /%c %s\n").
void WriteMonitorsAsCommands(std::FILE* file);
// Removes the monitor of that key, or every monitor with -1.
void RemoveMonitor(int key);
// The monitors kept as texts across a reload, and their re-creation.
void SaveMonitorsAsText();
void RestoreMonitorsFromText();
