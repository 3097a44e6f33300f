/*
 * Keeps one linked list of extension functions per notification kind and calls them. Each public
 * Notify function that has a list goes through walk, which counts itself in the list's walks
 * field; unregistering only marks entries, and sweep deletes them when that count is back at zero.
 * Nothing here locks, so registering, unregistering and notifying must happen on one thread.
 */
#include "debugger/ext/notifiers.h"

#include <array>

namespace {

struct List {
    NotifierEntry* head = nullptr;
    int walks = 0;  // walks of this list in progress (nested notifications)
};
std::array<List, NOTIFIER_LIST_COUNT> lists;

// The enumerator's value is the index, so a new kind of list also needs NOTIFIER_LIST_COUNT
// raised.
List& list_of(NotifierList list) { return lists[static_cast<size_t>(list)]; }

// Frees the removed entries once no walk of the list stands on one.
void sweep(List& list)
{
    if (list.walks != 0)
        return;
    // link is the address of the pointer that leads to the entry, so the head and a middle entry
    // are unlinked the same way.
    NotifierEntry** link = &list.head;
    while (*link != nullptr) {
        NotifierEntry* entry = *link;
        if (entry->removed != 0) {
            *link = entry->next;
            delete entry;
        } else {
            link = &entry->next;
        }
    }
}

// Calls every live entry, newest first. An entry registered meanwhile lands
// at the head, behind the walk; one removed meanwhile is skipped.
template <typename Call>
void walk(NotifierList which, Call call)
{
    List& list = list_of(which);
    ++list.walks;
    // entry->next is read after the call returns. That works because a nested walk of the same
    // list sees walks at 1 or more and leaves the entry allocated.
    for (NotifierEntry* entry = list.head; entry != nullptr; entry = entry->next)
        if (entry->removed == 0)
            call(entry->function);
    --list.walks;
    sweep(list);
}

template <typename Function>
Function as(void (*function)())
{
    return reinterpret_cast<Function>(function);
}

}  // namespace

NotifierEntry* RegisterNotifier(NotifierList which, void (*function)())
{
    List& list = list_of(which);
    auto* entry = new NotifierEntry{list.head, 0, function};
    list.head = entry;
    return entry;
}

void UnregisterNotifiers(NotifierList which)
{
    for (NotifierEntry* entry = list_of(which).head; entry != nullptr; entry = entry->next)
        entry->removed = 1;
}

void NotifyEventFunctions(int eventNumber)
{
    walk(NotifierList::Event, [&](void (*f)()) { as<void (*)(int32_t)>(f)(eventNumber); });
}

void NotifyLoadFunctions(const std::string& fileName, int phase)
{
    walk(NotifierList::Load, [&](void (*f)()) { as<void (*)(const char*, int32_t)>(f)(fileName.c_str(), phase); });
}

void NotifyResetFunctions()
{
    walk(NotifierList::Reset, [&](void (*f)()) { as<void (*)(int32_t)>(f)(0); });
}

void NotifyStatusFunctions(int running)
{
    walk(NotifierList::Status, [&](void (*f)()) { as<void (*)(int32_t)>(f)(running); });
}

void NotifySessionFunctions(const std::string& fileName, int phase)
{
    walk(NotifierList::Session,
         [&](void (*f)()) { as<void (*)(const char*, int32_t)>(f)(fileName.c_str(), phase); });
}

void NotifyUpdateFunctions(int whatChanged)
{
    walk(NotifierList::Update, [&](void (*f)()) { as<void (*)(int32_t)>(f)(whatChanged); });
}

void NotifyMemoryHooks(uint32_t, int, int) {}
void NotifyCallbackFunctions() {}

int NotifierCount(NotifierList which)
{
    int n = 0;
    for (NotifierEntry* entry = list_of(which).head; entry != nullptr; entry = entry->next)
        ++n;
    return n;
}

void ClearNotifiers()
{
    // Deletes entries whatever walks says, so it must not be called from a notified function: the
    // walk would go on from a freed entry.
    for (List& list : lists) {
        while (list.head != nullptr) {
            NotifierEntry* next = list.head->next;
            delete list.head;
            list.head = next;
        }
        list.walks = 0;
    }
}
