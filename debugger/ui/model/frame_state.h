// The frame's shared window state. With the kernel's `FrameWindows` (the
// running flag and the view flags the kernel reads, kept by the frame's
// kernel services) it makes the state every window of the debugger reads.
#pragma once

#include <cstdint>
#include <string>

// `WindowArrangement`.
enum WindowArrangement : int {
    ARRANGE_CASCADE = 190,
    ARRANGE_HORIZONTAL = 191,
    ARRANGE_VERTICAL = 192,
    ARRANGE_FREE = 193,
};

// The program directory and the start command file keep the lengths the
// original buffers had, their terminators excluded.
constexpr size_t PROGRAM_DIR_LIMIT = 260;
constexpr size_t START_FILE_LIMIT = 259;
constexpr size_t SESSION_ARG_LIMIT = 500;

struct FrameState {
    WindowArrangement arrangement = ARRANGE_CASCADE;

    // Bars: shown flags and heights in pixels (0 while the bar does not exist).
    bool statusBarShown = false;
    bool statusBarExists = false;
    int statusBarHeight = 0;
    bool toolBarShown = false;
    bool toolBarExists = false;
    int toolBarHeight = 0;

    // The project browser (its window belongs to the data windows).
    bool projectBrowserExists = false;
    bool projectBrowserHidden = false;
    int projectBrowserWidth = 0;

    // View flags the frame keeps beside the kernel's.
    bool commandWindowShown = false;
    bool monitorsShown = false;
    bool localsShown = false;
    bool globalsShown = false;

    // Start-up switches.
    bool splash = true;
    bool normalShow = true;
    std::string programDir;  // with its trailing "/"
    std::string startFile;
    bool startFileRefused = false;  // an over-long -i name was refused

    bool autocmd = false;
    bool sourceAddressColumn = true;
    bool syntaxColouring = true;

    // Menu state of the dispatcher.
    int loadOption = 1;        // 1 code and symbols, 0 symbols only
    int varFormat = 634;       // 633, 634 or 635
    int varStandardOrFull = 1;
    int varFull = 0;
    bool recentFilesAppended = false;
    bool loading = false;
    bool stepExecMode = false;  // 452 "Use Step"
    bool refreshRun = false;

    // The quit point: `quit` (or a close seen by a command file) asked for it.
    bool quitRequested = false;
    // The status the program ends with when no failure set another.
    int exitStatus = 0;
};

FrameState& TheFrame();
void ResetFrameState();

// Exit statuses of the debugger: 0 after `quit` or closing the main window;
// 400 and 500 when the user ends a connection to a secured chip (first
// connection, reconnection); 1 for every ending on a failure (a window that
// cannot be made, no target connection, the trace file that cannot be made).
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILURE_STATUS = 1;

// The version texts built at start-up and shown by the About box, and the
// copyright line of the splash and the About box.
struct VersionTexts {
    std::string kernel;     // "Kernel: ... (date - 32 bits)"
    std::string processor;  // "Processor: ... (date)"
    std::string target;     // "Target: ... (date)"
    std::string copyright;
    std::string kernelVersion;  // the kernel's version text alone (splash text 1)
};
const VersionTexts& Versions();
void BuildVersionTexts();
