// `WinMain` of the debugger: start-up in its fixed order (settings, window
// classes, splash, main window, popup menus, key bindings, layout, message
// filter, target connection, extension search, the second switch pass, the
// program file, the start command file), the message loop, and the
// shutdown in its fixed order, after the loop or at the quit point.
//
// The quit point is a flag, not a jump: `quit` sets it and the kernel
// returns normally; the loop is left, the main window destroyed (no layout
// save, no end command file) and the shutdown runs.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The window classes in their registration order with their failure texts.
struct WindowClassRow {
    const char* name;
    const char* failure;
};
std::span<const WindowClassRow> WindowClassRows();

// The extension sub-directories of the program directory, searched in order.
std::span<const char* const> ExtensionDirectories();

// Runs the debugger with the program's arguments (without the program name)
// and the program's path; returns its exit status.
int RunDebugger(const std::vector<std::string>& args, const std::string& programPath);

// `CreateMainWindow`: the main window at its saved place, its bars, its
// tool windows' positions and the source window. False when the window
// cannot be made.
bool CreateMainWindow();

// `QuitDebugger`: the quit point takes over once the running command returns.
void QuitDebugger();
// `ExitDebugger`: ends the process at once with the status.
void ExitDebugger(int status);
// The program directory, with its trailing "/", from the program's path.
void FindProgramDir(const std::string& programPath);
