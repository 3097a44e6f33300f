#include "debugger/kernel/events.h"

bool EventCommandTextRunning() { return false; }
bool OneShotCleanupAllowed() { return true; }
void RemoveOneShotEvents() {}
void WriteEventsAsCommands(std::FILE*) {}
int rmevent(int, int) { return 0; }
void SaveEventsAsText() {}
void RestoreEventsFromText() {}
