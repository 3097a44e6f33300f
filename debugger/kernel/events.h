// The event list: breakpoints and watchpoints on lines, addresses, labels,
// debugger symbols and data. The run engine tests it at every stop; the
// target layer plants its code events; `write /E` writes it as commands and
// a reload keeps its user events as texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "debugger/kernel/value_block.h"

struct DebugNode;
struct DebuggerSymbol;
struct FunctionFrame;
struct FunctionRecord;
struct LocationSpec;
struct SourceFileRecord;

struct EventRecord {
    uint8_t enabled = 1;
    // 't' lines of a file or function, 'l' C label, 'a' address, 's'
    // debugger symbol, 'd' change of a variable; data access 'A', 'R', 'W'.
    char kind = 't';
    char eventClass = 'C';  // 'D' for data-access events
    uint8_t nonStopping = 0;
    uint16_t number = 0;
    uint32_t key = 0;       // 'a': the address; 's': the symbol's value
    int32_t count = 1;
    uint32_t countLeft = 1;
    uint32_t hits = 0;
    std::string command;    // the command text (empty: none)
    int user = 1;           // 0: internal, removed at its hit
    SourceFileRecord* file = nullptr;       // 't'
    FunctionRecord* function = nullptr;     // 't'
    std::optional<ValueBlock> value;        // 'l', 'd' and data access
    std::string symbolName;                 // 's'
    std::vector<uint8_t> dataCopy;          // 'd': the bytes at the last test
    uint32_t firstLine = 0, lastLine = 0;   // 't'; first 0: any line

    bool dataAccess() const { return eventClass == 'D'; }
};

// The last CheckEvents counted an address, label or symbol event down
// without firing it: the target stopped at its address for a pass that does
// not count as a stop, and the run goes on.
bool AddressEventCountedDown();

// A function's breakpoint (a 't' event over the whole function) stops where
// the function is entered, its first statement: that node, null for every
// other event. The table plants it alone (one comparator of the chip's
// breakpoint module however many lines the function has), and a stop at
// another line of the function (a step) does not hit it.
const DebugNode* FunctionEntryStop(const EventRecord& e);

// The events in ascending number order.
const std::list<EventRecord>& Events();

// True while an event's command text runs (docmd then writes nothing to the
// record file).
bool EventCommandTextRunning();
// Whether commands may remove one-shot events after they ran (on at start;
// off while a non-stopping event's command text runs).
bool OneShotCleanupAllowed();
// Removes every event whose user flag is 0.
void RemoveOneShotEvents();

// Creation. `text` is the rest of the command, which may start with a
// command block in braces; each returns the text after the block. An event
// of the same kind and key is updated instead (count, command text).
const char* AddLineEvent(const char* text, const LocationSpec& where, int count, int user, int wholeFunction,
                         int nonStopping, int enabled);
const char* AddAddressEvent(const char* text, const LocationSpec& where, int count, int user, int nonStopping,
                            int enabled);
const char* AddDataEvent(const char* text, const ValueBlock& value, int count, int user, int nonStopping,
                         int enabled);
const char* AddLabelEvent(const char* text, const ValueBlock& value, int count, int user, int nonStopping,
                          int enabled);
const char* AddSymbolEvent(const char* text, const DebuggerSymbol& symbol, int count, int user, int nonStopping,
                           int enabled);
const char* AddDataAccessEvent(const char* text, const ValueBlock& value, int count, int user, char accessKind,
                               int nonStopping, int enabled);
// A value with a fixed address (a static or global variable): what a
// data-access event can watch.
bool HasStaticStorage(const ValueBlock& value);
// Evaluates the destination at the cursor and makes the event its value
// asks for: a debugger symbol's (with the user flag `symbolUser`), a C
// label's, or else a data-change event; the cursor moves past the event's
// command block. An error (no storage class: "illegal breakpoint"; an
// unknown symbol) is printed with the expression's text and makes nothing:
// false.
bool AddExpressionEvent(const char*& cursor, int count, int user, int symbolUser, int nonStopping, int enabled);
// The message number of the last line event's location error (75, 76, 77,
// 85), 0 when it resolved.
int LineEventError();

// The event that fired at a stop (frame and node of the stop), or null.
// While set, the stop tested next is the one tested last: line ranges are
// not counted again.
void SetEventTestAtSamePosition(bool same);
EventRecord* CheckEvents(FunctionFrame* frame, DebugNode* node);
// Counts the access (1 read, 2 write) for the first active data-access
// event that covers the address for it; when that uses up the event's
// count, records the event as the pending hit and returns it. Null while
// the count is not used up, or when no active event watches the access.
const EventRecord* CheckDataAccess(uint32_t address, int access);
// Forgets the pending data-access hit (a run starts).
void ClearDataAccessHit();

void DescribeEvent(const EventRecord& event);
// Lists the stopping (0) or non-stopping (1) events; message 74 when there
// is no event at all.
void ListEvents(int nonStopping);
// The user events as break/watch/dbreak/dwatch command lines.
void WriteEventsAsCommands(std::FILE* file);
// Activates (1) or suspends (0) the event of that number, every user event
// with -1.
void EnableEvents(int activate, int number);
// Counts the enabled events and shows the number of code events.
int CountActiveEvents();
int GetLastBkptNum();

// Removes the event of that number, or every event with -1 (`complain`
// set: an unknown number or an empty list is reported); the count of
// active events left.
int rmevent(int number, int complain);
bool RemoveAddressEvents(uint32_t address);
bool RemoveDataEvents(const std::string& expression);
bool RemoveLabelEvents(uint32_t address);
bool RemoveSymbolEvents(const std::string& name);
bool RemoveLineEvents(const LocationSpec& where);

// Forgets every event, the kept texts and the flags (a fresh kernel).
void ResetEvents();

// The user events kept as texts across a reload of the program, and their
// silent re-creation from the texts in the new tables.
void SaveEventsAsText();
void RestoreEventsFromText();
