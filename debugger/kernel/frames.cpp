#include "debugger/kernel/frames.h"

#include <memory>

#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"

namespace {
FunctionFrame* stack = nullptr;
FunctionFrame* selected = nullptr;
FunctionFrame* last_popped = nullptr;

void free_chain(FunctionFrame* f)
{
    while (f != nullptr) {
        std::unique_ptr<FunctionFrame> owned(f);
        if (f->function != nullptr && f->function->name == ".")
            f->function->active = 0;
        f = f->next;
    }
}
}  // namespace

FunctionFrame* InnermostFrame(int core) { return core == 0 ? stack : nullptr; }
FunctionFrame* SelectedFrame(int core) { return core == 0 ? selected : nullptr; }

void SelectFrame(int core, FunctionFrame* frame)
{
    if (core == 0)
        selected = frame;
}

bool HasCurrentFrame() { return selected != nullptr; }

void FreeFrameStacks()
{
    free_chain(stack);
    stack = nullptr;
    if (last_popped != nullptr) {
        last_popped->next = nullptr;
        free_chain(last_popped);
        last_popped = nullptr;
    }
    selected = nullptr;
}

void ClearCallFrames()
{
    FreeFrameStacks();
    Views().ClearCallFrames();
}

void ClearFunctionFrames()
{
    FreeFrameStacks();
    ClearPositionState();
    RunFlags().entered = false;
    RunFlags().instructionStep = 0;
    ClearResetMode();
}
