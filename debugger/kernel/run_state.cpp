/*
 * Keeps the state of a run at file scope behind small accessors, so that the commands and the
 * engine work on the same flags, positions, nesting and stop request.
 */
#include "debugger/kernel/run_state.h"

#include "debugger/kernel/debug_tables.h"

namespace {
std::atomic<bool> stop_flag{false};
std::atomic<int> nesting{0};
std::atomic<bool> halted{false};
RunControlFlags flags;
CorePositionState cores[CORE_COUNT];
DebugNode* current_node = nullptr;
uint32_t request_serial = 0;
bool go_from_reset = false;
bool stale_frames = false;
}  // namespace

uint32_t RunRequestSerial() { return request_serial; }
// RunProgram advances the serial for an outermost run; nested run commands share its number.
void NextRunRequest() { ++request_serial; }
void SetGoFromResetRequest(bool on) { go_from_reset = on; }
bool GoFromResetRequested() { return go_from_reset; }
void MarkCallFramesStale() { stale_frames = true; }
// Reading also clears the mark, so one mark makes RunToSourcePosition discard its frames once.
bool TakeStaleCallFrames()
{
    const bool was = stale_frames;
    stale_frames = false;
    return was;
}

void RequestStop() { stop_flag.store(true); }
bool StopRequested() { return stop_flag.load(); }
void ClearStop() { stop_flag.store(false); }
int RunNesting() { return nesting.load(); }
void SetRunNesting(int n) { nesting.store(n); }
bool RunHalted() { return halted.load(); }
void SetRunHalted(bool on) { halted.store(on); }

RunControlFlags& RunFlags() { return flags; }

// The stop flag, the positions and the remaining flags keep their values.
void ResetRunState()
{
    flags.countLeft = 0;
    nesting.store(0);
    halted.store(false);
    flags.stepping = 1;
}

// Before its next pass RunProgram sees this value and inserts the event breakpoints again.
void ForceReplant() { flags.plantedMode = PLANTED_STALE; }

// A core number other than 1 gives the entry of core 0.
CorePositionState& CorePosition(int core) { return cores[core == 1 ? 1 : 0]; }

DebugNode* CurrentPositionNode() { return current_node; }

void ClearPositionState()
{
    for (CorePositionState& c : cores)
        c = CorePositionState{};
    current_node = nullptr;
}

void SetCurrentPositionNode(DebugNode* node) { current_node = node; }
