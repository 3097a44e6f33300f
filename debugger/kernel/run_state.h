// The run engine's state that commands outside it read and set: the stop
// flag (atomic: Escape, `stop` and a second thread may raise it while a
// command runs), the counters of repeated runs, the flags that loading and
// `zero` reset, and the position of each core at its last stop.
#pragma once

#include <atomic>
#include <cstdint>

struct DebugNode;

// Raises the stop flag; loops and runs end at their next test of it.
void RequestStop();
// True while the stop flag is raised.
bool StopRequested();
// Lowers it (at the start of a run or a top-level command line).
void ClearStop();

// Runs of the run/step engine in progress (0: none; 2: a run command met
// inside an event's command text while the loop runs).
int RunNesting();
void SetRunNesting(int nesting);
// True while a run stands still at a stop it goes on from (its events are
// checked and their command texts run): the target is stopped, though the
// run goes on.
bool RunHalted();
void SetRunHalted(bool halted);
// RunHalted for the time of a scope.
class RunHaltedScope {
public:
    RunHaltedScope() : was_(RunHalted()) { SetRunHalted(true); }
    ~RunHaltedScope() { SetRunHalted(was_); }
    RunHaltedScope(const RunHaltedScope&) = delete;
    RunHaltedScope& operator=(const RunHaltedScope&) = delete;

private:
    bool was_;
};
// The count of a run without a count.
constexpr int RUN_WITHOUT_COUNT = 32000;

// The flags of the run engine that other commands set.
struct RunControlFlags {
    int stepping = 1;
    int freeRunning = 0;   // go, tgo, tigo: the loop does not count down
    int animate = 0;       // an animated step: passes do not count down
    int maskedStep = 0;    // mstep: interrupts masked around the step
    int countLeft = 0;
    int firstCount = 0;
    int stepsDone = 0;
    int instructionStep = 0;
    int trace = 0;
    int secondTrace = 0;
    uint8_t plantedMode = 0;      // 0xFF: the breakpoints are planted anew before the next run
    int sourcePositionMissing = 1;  // the last stop lies at no debug node
    bool entered = false;         // the engine is entering a function
    int over = 0;                 // stepping over calls
    int levels = 0;               // calls entered while stepping over them
};
RunControlFlags& RunFlags();
// Ends any repeated run: no count left, no nesting, stepping on.
void ResetRunState();
// Run requests of the run/step engine, counted: a number that changes with
// each run command that starts the loop (not with one inside an event's
// command text), so that the target layer asks its questions once a request.
uint32_t RunRequestSerial();
void NextRunRequest();
// The frame's "Go from Reset" around its "go": the target layer resets the
// chip and runs from the reset vector, and clears the request.
void SetGoFromResetRequest(bool on);
bool GoFromResetRequested();
// The target layer ran code at full speed that may have entered or left
// functions (a call stepped over, the rest of a finish) and stopped inside
// it: the frames are rebuilt from the target stack at the stop.
void MarkCallFramesStale();
bool TakeStaleCallFrames();
// The planted breakpoints are stale: the next run plants them again.
void ForceReplant();
constexpr uint8_t PLANTED_STALE = 0xFF;

// The position of a core at its last stop.
struct CorePositionState {
    DebugNode* pendingQuitNode = nullptr;
    DebugNode* queuedLineNode = nullptr;
    bool leavePending = false;
};
constexpr int CORE_COUNT = 2;
CorePositionState& CorePosition(int core);
// The current position: the debug node of the last stop (none after a load
// that stopped away from the program's code).
DebugNode* CurrentPositionNode();
void SetCurrentPositionNode(DebugNode* node);
// Clears both cores' position states and the current position.
void ClearPositionState();
// Makes the node at a halt the current position; non-zero when the halt is
// a stop position. The run engine keeps the frame stack in step with it.
int UpdatePositionAtNode(DebugNode* node);
