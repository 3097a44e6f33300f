// The extensions' notification lists: event, load, reset, status, session
// and update. A registration pushes an entry at the head of its list, so a
// notification calls the newest function first. Unregistering marks every
// entry of the list removed; removed entries are never called again and
// are freed after the walk that finds them, never while any walk of their
// list is in progress (a notified function may unregister and cause the
// same notification again). The memory-hook and callback lists take no
// entries.
#pragma once

#include <cstdint>
#include <string>

enum class NotifierList { Event, Load, Reset, Status, Session, Update };
constexpr int NOTIFIER_LIST_COUNT = 6;

struct NotifierEntry {
    NotifierEntry* next = nullptr;
    int32_t removed = 0;
    void (*function)() = nullptr;  // the list's own signature, cast back on the call
};

NotifierEntry* RegisterNotifier(NotifierList list, void (*function)());
void UnregisterNotifiers(NotifierList list);

void NotifyEventFunctions(int eventNumber);
void NotifyLoadFunctions(const std::string& fileName, int phase);
void NotifyResetFunctions();
void NotifyStatusFunctions(int running);
void NotifySessionFunctions(const std::string& fileName, int phase);
void NotifyUpdateFunctions(int whatChanged);
// Memory hooks and callbacks: nothing is ever registered, so these walk
// empty lists.
void NotifyMemoryHooks(uint32_t address, int access, int size);
void NotifyCallbackFunctions();

// The entries of a list as they stand (live and removed), newest first.
int NotifierCount(NotifierList list);
// Frees every entry of every list (the program's end, and the tests).
void ClearNotifiers();
