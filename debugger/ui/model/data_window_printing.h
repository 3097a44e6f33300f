// Printing from the register, stack and memory windows: their lines as a
// line source of the print loop.
#pragma once

#include "debugger/ui/model/printing.h"

struct MemoryWindowState;

// The nine register lines (formatted at the first call), each with a line
// feed.
PrintLineSource RegisterPrintLines();
// Core 0's call frames from the list head, without "." functions, each
// with a line feed.
PrintLineSource StackPrintLines();
// Command 121 of the windows ("Registers", "STACK LAYOUT").
int PrintRegisterWindow();
int PrintStackWindow();

// A code or data window's lines as it shows them: those of its last full
// paint (made at the first call when it has none and the target is
// stopped), without colour marks, each with a line feed.
PrintLineSource MemoryWindowPrintLines(MemoryWindowState& w);
// Command 121 "Print" of a code or data window, titled with its caption
// ("Memory" when it has none).
int PrintMemoryWindow(MemoryWindowState& w);
