// The event list as the rest of the kernel sees it. Events (breakpoints,
// watchpoints, data events) arrive with the run engine; until then the
// list is empty and these are its empty forms.
#pragma once

#include <cstdio>

// True while an event's command text runs (docmd then writes nothing to the
// record file).
bool EventCommandTextRunning();
// Whether commands may remove one-shot events after they ran (on at start;
// off while a non-stopping event's command text runs).
bool OneShotCleanupAllowed();
// Removes every event whose user flag is 0.
void RemoveOneShotEvents();
// The events as break/watch/dbreak/dwatch command lines.
void WriteEventsAsCommands(std::FILE* file);
// Removes the event of that number, or every event with -1 (`complain`
// set: an empty list is reported); the count of active events left.
int rmevent(int number, int complain);
// The user events kept as texts across a reload of the program, and their
// re-creation from the texts in the new tables.
void SaveEventsAsText();
void RestoreEventsFromText();
