// Call frames: one FunctionFrame per active C function invocation of the
// main core, innermost first, with the selected frame that variable lookups
// and `move` use. The run engine pushes and pops them; loading and `zero`
// free them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DebugNode;
struct FunctionRecord;
struct LocationSpec;
struct SourceFileRecord;
struct VariableRecord;

struct FunctionFrame {
    FunctionFrame* next = nullptr;  // the caller
    FunctionRecord* function = nullptr;
    DebugNode* node = nullptr;
    uint8_t ready = 0;
    uint8_t flags = 0;
    uint32_t line = 0, column = 0, lastLine = 0, endColumn = 0;
    uint32_t frameBase = 0;
    uint32_t stackKey = 0;
    // Where a caller stands: the address its call returns to (0 not known);
    // the innermost frame stands at the PC.
    uint32_t returnAddress = 0;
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
// Forgets what the code without debug information of the program whose
// tables are freed pushes (the stack walk follows it through such code).
void ForgetForeignStackDepths();
// Frees the frames and the run engine's position state; clears the entered
// and instruction-step flags and the program's reset mode. Run by a load,
// by `zero` and after a failed load.
void ClearFunctionFrames();

// The frame stack, kept by the run engine. Every operation takes a core
// and does nothing unless it is the main core (0).
//
// Pushes a frame for the function of the node (or, without a node, of the
// function-offset key); 1 when a frame was pushed. At the function's start
// (no node, or a start node at the node's address) the base is the stack
// pointer less the first argument and a second stop with the same stack
// pointer pushes nothing; inside the function the base is worked out from
// the prologue's pushed bytes.
int PushFunctionFrame(uint32_t key, DebugNode* node, int core);
// PushFunctionFrame, and when the new frame has no caller the callers
// found on the target stack are added.
int EnterFunctionFrame(uint32_t key, DebugNode* node, int core);
// Pops the innermost frame; 1 when popped (or the stack is empty), 0 when
// it stays (stepping over calls into an inactive function).
int LeaveFunctionFrame(int core);
// The function's entry code has run: the frame's base is final.
void MarkFrameEntry(uint32_t frameBase, DebugNode* node, int core);
// Rebuilds the callers from the target stack (after a push for the node
// when asked).
void UnwindCallFrames(DebugNode* node, bool push, int core);
// Positions the innermost frame at a node.
void SetFrameLine(DebugNode* node, int core);

// A finish leaves the innermost frame as it stood when the command began
// (Begin/EndFinishLeg around the command). While that frame is innermost,
// where the target may run to at full speed: at a line of its function
// (or its first instruction), where the stack holds the return address at
// the depth the frame records tell, the address it returns to and the
// stack pointer there (`returns`); else, once its prologue has run, its
// quit nodes at the stack depth of its body or above. False otherwise.
struct FinishLegPlan {
    std::vector<uint32_t> addresses;
    uint32_t sp = 0;
    bool returns = false;
};
void BeginFinishLeg();
void EndFinishLeg();
bool PlanFinishLeg(FinishLegPlan& plan);
// The last popped frame (the stack window reads it), or null.
FunctionFrame* LastPoppedFrame();

// Frame selection for `move`: "b" innermost, "t" outermost, "u" up
// (callers), "d" down, each filtered by a present location. Other letters
// print the usage text. True when the selection moved to a matching frame.
bool MoveCurrentFrame(char letter, const LocationSpec* location);
// The statement lines of every caller of the selected frame (`frame`);
// with "v" the variables browser of each too.
void PrintCallerFrames(const char* text);
// Opens the variables browser of the current function with the options of
// the text ("&", "p").
void OpenFrameVariables(FunctionFrame* frame, const char* text);
// True when every part the location gives fits the function and line.
bool FrameMatchesLocation(FunctionRecord* function, uint32_t line, const LocationSpec& location);

// The frame-ready flag that lookups set and the evaluator and the displays
// read to place register arguments.
bool FrameReadyFlag();
void SetFrameReadyFlag(bool ready);

// The core whose PC lies nearer the address (0 without two cores).
int CoreOfAddress(uint32_t address);
bool IsSecondCoreFile(const SourceFileRecord* file);

// The place of a variable in the frames from `frame` outwards: its address,
// its register's code, or 0 when no frame belongs to its function.
uint32_t GetVariableAddress(const VariableRecord& variable, FunctionFrame* frame);
// False where the variable's home does not hold its value in the frame that
// GetVariableAddress takes (optimised code: the location records of its
// function, and a register argument only in the innermost frame).
bool VariableAvailable(const VariableRecord& variable, FunctionFrame* frame);
// The type a variable is read and written as in the frames from `frame`
// outwards: its own, but a float argument as the double its caller pushed
// while the PC stands at its function's first instruction (the function
// converts it in its prologue), when the program's floats are widened.
uint32_t VariableTypeInFrame(const VariableRecord& variable, FunctionFrame* frame);
