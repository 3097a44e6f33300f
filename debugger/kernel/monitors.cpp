#include "debugger/kernel/monitors.h"

void WriteMonitorsAsCommands(std::FILE*) {}
void RemoveMonitor(int) {}
void SaveMonitorsAsText() {}
void RestoreMonitorsFromText() {}
