// The road every command takes: docmd, the line splitter, the
// single-command dispatcher with its flag tests and view refresh, and the
// internals mode with its three commands.
#pragma once

#include <cstdint>

// Runs one command line (its first statement); returns the rest of the
// text, or the shared empty text. userFlag is 1 for the user's commands.
const char* docmd(const char* text, int userFlag);
// Runs every statement of a line; returns where it stopped (an unmatched
// "}" or the end).
const char* RunCommandLine(const char* text, int userFlag);
// Runs one command whose word starts at the text; returns the rest.
const char* ExecuteCommand(const char* text, int userFlag);

// Commands that ended with the no-refresh flag clear (the event checker
// resets and reads it).
uint16_t GoodCommandCount();
void SetGoodCommandCount(uint16_t count);
// The no-refresh flag of the command being run (handlers may set it).
void SetNoRefresh();
// The quit flag, set by `quit`.
bool QuitFlag();
void SetQuitFlag();

// Repaints the register window with the register line.
void RefreshRegisterWindow();

// Handlers of this module.
const char* HandleInternalsCommand(const char* rest, int userFlag);
const char* HandleStartCommand(const char* rest, int userFlag);
const char* HandleStatusCommand(const char* rest, int userFlag);
const char* HandleStopCommand(const char* rest, int userFlag);
const char* HandleCommentCommand(const char* rest, int userFlag);

// Puts the dispatcher back to its start-up state (internals off, quit flag
// and counters clear).
void ResetDispatcher();
