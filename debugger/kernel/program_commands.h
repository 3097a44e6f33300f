// The program and window commands: load, zero, reset, path, session,
// layout, quit, sys and the window toggles and prints.
#pragma once

#include <string>

// The longest session or layout file name (with its ".\\" prefix).
constexpr size_t SESSION_NAME = 511;

const char* HandleLoadCommand(const char* rest, int userFlag);
const char* HandleZeroCommand(const char* rest, int userFlag);
const char* HandleResetCommand(const char* rest, int userFlag);
const char* HandleSessionCommand(const char* rest, int userFlag);
const char* HandleLayoutCommand(const char* rest, int userFlag);
const char* HandlePathCommand(const char* rest, int userFlag);
const char* HandleQuitCommand(const char* rest, int userFlag);
const char* HandleSysCommand(const char* rest, int userFlag);
const char* HandleMaximizeCommand(const char* rest, int userFlag);
const char* HandleMinimizeCommand(const char* rest, int userFlag);
const char* HandleCmdwinCommand(const char* rest, int userFlag);
const char* HandleDisaCommand(const char* rest, int userFlag);
const char* HandleWregsCommand(const char* rest, int userFlag);
const char* HandleWstackCommand(const char* rest, int userFlag);
const char* HandleRegsCommand(const char* rest, int userFlag);
const char* HandleStackCommand(const char* rest, int userFlag);

// Animate (the frame's command and the extensions' call): steps line after
// line, the views following each step, until a stop (an event, the end of
// the program, Escape or Stop).
void AnimateSteps();

// The frame's Reload: the program file loaded again, the user's events and
// monitors kept as texts across it.
void ReloadProgram(const std::string& fileName);
