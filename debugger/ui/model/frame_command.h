// The menu command dispatcher of the main window. Menu command ids are the
// frame's internal command language: the menus, the tool bar, the key
// bindings, the views and the extensions act on the frame by sending them.
// Most commands build a command text for the kernel, toggle a view or open
// a dialog; the Target menu's ids go to the target layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "debugger/ui/model/frame_ui.h"

// Ids the frame's code uses by name.
enum MenuCommandId : int {
    MENU_STOP = 1,
    MENU_SEPARATOR_ID = 100,
    MENU_LOAD = 101,
    MENU_LOAD_FILE = 102,
    MENU_LOAD_START = 103,
    MENU_LOAD_START_FROM = 104,
    MENU_RESTART = 107,
    MENU_CODE_AND_SYMBOLS = 109,
    MENU_SYMBOLS_ONLY = 110,
    MENU_SAVE_CONFIGURATION = 111,
    MENU_SAVE_ON_EXIT = 112,
    MENU_ABOUT = 113,
    MENU_EXIT = 117,
    MENU_APPLICATION_MAP = 130,
    MENU_CLOSE = 145,
    MENU_CASCADE = 190,
    MENU_FREE = 193,
    MENU_GO = 201,
    MENU_STEP = 203,
    MENU_ISTEP = 204,
    MENU_OSTEP = 205,
    MENU_RESET = 209,
    MENU_MSTEP = 211,
    MENU_COMMAND_WINDOW = 300,
    MENU_PROJECT_TREE = 301,
    MENU_REGISTERS = 310,
    MENU_DISASSEMBLY = 320,
    MENU_STACK = 330,
    MENU_LOCALS = 335,
    MENU_GLOBALS = 336,
    MENU_MONITORS = 340,
    MENU_MEMORY = 360,
    MENU_STATUS_BAR = 390,
    MENU_TOOL_BAR = 392,
    MENU_USE_BREAKPOINTS = 451,
    MENU_USE_STEP = 452,
    MENU_VAR_BRIEF = 633,
    MENU_VAR_STANDARD = 634,
    MENU_VAR_FULL = 635,
    MENU_CODE_EVENT = 805,
    MENU_KEY_BINDING = 1310,
    MENU_SYNTAX_COLOURING = 10000,
    MENU_ADDRESS_COLUMN = 10014,
    MENU_HELP_KIV = 13001,
    MENU_TARGET_FIRST = 20000,
    MENU_TARGET_RESET = 20040,
    MENU_REALTIME_DATA = 20103,
    MENU_REALTIME_MONITORS = 20104,
    MENU_TARGET_LAST = 20214,
    MENU_FIRST_CHILD = 25000,
};
// The Target popup's "Execution &Mode" submenu (451, 452).
constexpr size_t TARGET_EXEC_MODE_POSITION = 11;

// `FrameCommand`: `first` is the whole first parameter of the command
// message (the id in its low word); returns 1 for the commands that ran or
// reset the target (107, 207, 208, 209), else 0.
int FrameCommand(uint32_t first, const CommandParam& second = {});

// One row of the dispatcher's table: an id range, whether the command is
// refused while the target runs, and what it does.
constexpr uint8_t REFUSED_WHILE_RUNNING = 1;
struct FrameCommandRow {
    uint16_t first, last;
    uint8_t flags;
    int (*run)(int id, const CommandParam& second);
};
std::span<const FrameCommandRow> FrameCommandTable();
// The row that takes an id (of the low word), or null.
const FrameCommandRow* FindFrameCommand(int id);

// Every pending message, taken without waiting.
void PumpMessages();
// The running flag of the frame (the kernel's).
bool FrameShowsTargetRunning();
