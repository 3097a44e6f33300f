#include "debugger/kernel/monitors.h"

void WriteMonitorsAsCommands(std::FILE*) {}
