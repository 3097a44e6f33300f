#include "debugger/kernel/run_state.h"

#include "debugger/kernel/debug_tables.h"

namespace {
std::atomic<bool> stop_flag{false};
std::atomic<int> nesting{0};
RunControlFlags flags;
CorePositionState cores[CORE_COUNT];
DebugNode* current_node = nullptr;
}  // namespace

void RequestStop() { stop_flag.store(true); }
bool StopRequested() { return stop_flag.load(); }
void ClearStop() { stop_flag.store(false); }
int RunNesting() { return nesting.load(); }

RunControlFlags& RunFlags() { return flags; }

void ResetRunState()
{
    flags.countLeft = 0;
    nesting.store(0);
    flags.stepping = 1;
}

void ForceReplant() { flags.plantedMode = PLANTED_STALE; }

CorePositionState& CorePosition(int core) { return cores[core == 1 ? 1 : 0]; }

DebugNode* CurrentPositionNode() { return current_node; }

void ClearPositionState()
{
    for (CorePositionState& c : cores)
        c = CorePositionState{};
    current_node = nullptr;
}

int UpdatePositionAtNode(DebugNode* node)
{
    flags.entered = false;
    if (node == nullptr)
        return 0;
    current_node = node;
    return node->kind == DK_LINE || node->kind == DK_START ? 1 : 0;
}
