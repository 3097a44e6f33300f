// Monitors: expressions the debugger re-evaluates and shows in the
// Monitors window after every stop and every change of target data. The
// kernel keeps the list (in ascending number order, the lowest free number
// given to a new one); the window shows it. Also the refreshes of every
// data view after a change and after a stop.
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <string>

struct ValueBlock;

struct MonitorEntry {
    std::string valueText;  // the last displayed value text (kept by the window)
    int32_t number = 0;
    int32_t changed = 1;    // the window's change mark
    uint32_t rawAddress = 0;
    char rawKind = 0;       // 'b', 'w' or 'l' for a memory monitor, else 0
    char format = ' ';      // ValueFormatLetter
    uint8_t lastClass = 0;  // the window's: storage class of the last evaluation
    void* item = nullptr;   // the window's tree item
    std::string text;       // the expression
};

const std::list<MonitorEntry>& Monitors();
size_t MonitorCount();

// Adds a monitor of the value's text with the letter ("s" and "c" stored
// as "S" and "C"); a monitor of the same text only takes the new letter.
void AddMonitor(const ValueBlock& value, char letter);
// "[" text "]" and ".b" (command 927), ".w" (928) or ".l" (others), format
// "x", read raw at the address; then the data views are refreshed.
void AddMemoryMonitor(const std::string& addressText, uint32_t address, int menuCommand);
// Removes the monitor of that number, or every monitor with -1; an unknown
// number prints message 66.
void RemoveMonitor(int number);
// 1 when a monitor of exactly that text existed and was removed.
int RemoveMonitorByText(const std::string& text);
// "monit /%c %s\n" per monitor (the letter in lower case), "monit %s\n"
// without a letter.
void WriteMonitorsAsCommands(std::FILE* file);
// Evaluates a monitor again (reading the target) and keeps its value text,
// marking it changed when the text differs: what the window shows.
void EvaluateMonitor(MonitorEntry& monitor);
// The monitors kept as texts across a reload, and their re-creation.
void SaveMonitorsAsText();
void RestoreMonitorsFromText();

// After a change of target data: data memory windows, variable views, the
// monitors (while any exist or their window is open), the register window
// and the extensions' update functions (code 4).
void UpdateDataViews();
// The same but for the memory windows (an edit in the frame refreshes
// those itself).
void UpdateValueViews();
// After a stop: the real-time monitors and memory window, with the
// target-running flag cleared meanwhile.
void RunAfterStopChecks();
// After a register write: the register window, and when the PC changed
// the position at the new PC and the source views; the extensions (code 1).
void RefreshAfterRegisterWrite(int pcChanged);
// After a change of memory: the extensions (code 2) and every code and
// data memory window.
void UpdateAllMemoryWindows(int);
