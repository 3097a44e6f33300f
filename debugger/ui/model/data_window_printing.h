// Printing from the register and stack windows: their lines as a line
// source of the print loop.
#pragma once

#include "debugger/ui/model/printing.h"

// The nine register lines (formatted at the first call), each with a line
// feed.
PrintLineSource RegisterPrintLines();
// Core 0's call frames from the list head, without "." functions, each
// with a line feed.
PrintLineSource StackPrintLines();
// Command 121 of the windows ("Registers", "STACK LAYOUT").
int PrintRegisterWindow();
int PrintStackWindow();
