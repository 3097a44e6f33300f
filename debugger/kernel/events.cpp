#include "debugger/kernel/events.h"

bool EventCommandTextRunning() { return false; }
bool OneShotCleanupAllowed() { return true; }
void RemoveOneShotEvents() {}
void WriteEventsAsCommands(std::FILE*) {}
