// Call frames: one FunctionFrame per active C function invocation of the
// main core, innermost first, with the selected frame that variable lookups
// and `move` use. The run engine pushes and pops them; loading and `zero`
// free them all.
#pragma once

#include <cstdint>

struct DebugNode;
struct FunctionRecord;

struct FunctionFrame {
    FunctionFrame* next = nullptr;  // the caller
    FunctionRecord* function = nullptr;
    DebugNode* node = nullptr;
    uint8_t ready = 0;
    uint8_t flags = 0;
    uint32_t line = 0, column = 0, lastLine = 0, endColumn = 0;
    uint32_t frameBase = 0;
    uint32_t stackKey = 0;
};

// The innermost frame of a core (only core 0 holds frames), or null.
FunctionFrame* InnermostFrame(int core);
FunctionFrame* SelectedFrame(int core);
void SelectFrame(int core, FunctionFrame* frame);
bool HasCurrentFrame();

// Frees the frame stacks of both cores and the last popped frame, making
// the "." function of every freed frame inactive; clears the selections.
void FreeFrameStacks();
// FreeFrameStacks, then the frame list of the stack window.
void ClearCallFrames();
// Frees the frames and the run engine's position state; clears the entered
// and instruction-step flags and the program's reset mode. Run by a load,
// by `zero` and after a failed load.
void ClearFunctionFrames();
