// The run and step engine: runs the target to the next source position,
// steps machine instructions, keeps the frame stack in step with each halt
// and tests the events at every stop.
#pragma once

#include <cstdint>

struct DebugNode;

// Runs the loop of a run command under the flags its handler set, after
// the destination at the text; returns the unconsumed text.
const char* RunProgram(const char* text);
// One pass of a source-level run or step.
DebugNode* RunToSourcePosition(int freeRunning);
// One machine instruction with the position bookkeeping.
DebugNode* StepInstruction();
// Pops the core's innermost frame and clears its pending quit.
int LeaveFunctionLevel(int core);
// Called by the target layer when it halts at a stopping address entry, at
// an address it has no entry for, or on the stop flag: the run request
// ends at this stop.
void CancelExecution();
// Called by the target layer, after CancelExecution, when it ends a run
// request before the target ran at all (the user declined its question):
// the stop is the one before, whose events were tested there already.
void RunNotStarted();
// True while `mstep` asks for interrupts masked around the step.
bool MaskedStepRequested();
