// The run and step commands (go, tgo, tigo, step, istep, mstep, ostep,
// finish): each sets the run engine's flags by its row and runs.
#pragma once

#include <span>

// How a row sets a flag.
enum class RunSetting {
    Off,
    On,
    Unchanged,
    NoDebugList,     // 1 when no program with debug information is loaded, else 0
    OffNoDebugList,  // 0 when no program with debug information is loaded, else unchanged
    Boundary,        // 1 when the PC is at a source boundary, else 0
};

struct RunCommandRow {
    const char* name;
    int freeRunning;
    int stepping;
    bool keptInsideRun;  // stepping and count stay inside a stepping run
    bool setsCount;      // the count becomes the count of a run without one
    RunSetting instructionStep, over, levels;
    int trace, secondTrace, maskedStep;
};
// The eight rows, in the order of the handlers below.
std::span<const RunCommandRow> RunCommandTable();

const char* HandleGoCommand(const char* rest, int userFlag);
const char* HandleTgoCommand(const char* rest, int userFlag);
const char* HandleTigoCommand(const char* rest, int userFlag);
const char* HandleStepCommand(const char* rest, int userFlag);
const char* HandleIstepCommand(const char* rest, int userFlag);
const char* HandleMstepCommand(const char* rest, int userFlag);
const char* HandleOstepCommand(const char* rest, int userFlag);
const char* HandleFinishCommand(const char* rest, int userFlag);
