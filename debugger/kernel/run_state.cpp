#include "debugger/kernel/run_state.h"

namespace {
std::atomic<bool> stop_flag{false};
std::atomic<int> nesting{0};
}  // namespace

void RequestStop() { stop_flag.store(true); }
bool StopRequested() { return stop_flag.load(); }
void ClearStop() { stop_flag.store(false); }
int RunNesting() { return nesting.load(); }
