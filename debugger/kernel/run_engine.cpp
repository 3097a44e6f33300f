#include "debugger/kernel/run_engine.h"

#include <algorithm>
#include <string>
#include <utility>

#include "debugger/kernel/command_table.h"
#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/locations.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/source_lines.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/target/calling_convention.h"

namespace {

// Warns that stepping made a function active for the time of its frame.
void activate_temporarily(FunctionRecord* f)
{
    f->active = 2;
    f->linesPlanted = 0;
    if (f->name != ".")
        Frame().ShowWarning(f->name + "() is now ACTIVE !!\n");
}

void pop_all_frames()
{
    FrameWindows& w = Frame().windows;
    const bool shown = w.stackWindowShown;
    w.stackWindowShown = false;
    while (InnermostFrame(0) != nullptr)
        if (LeaveFunctionFrame(0) == 0)
            break;
    w.stackWindowShown = shown;
}

void select_innermost_frames()
{
    for (int core = 0; core < CORE_COUNT; ++core)
        if (FunctionFrame* f = InnermostFrame(core))
            SelectFrame(core, f);
}

const char* running_word(bool padded)
{
    if (RunFlags().stepping != 0)
        return padded ? " Stepping " : "Stepping";
    return padded ? " Running " : "Running";
}

// The lines of the function of the innermost frame, when stepping plants
// them and they are not in the table yet.
void plant_current_lines(bool plantLines)
{
    FunctionFrame* f = InnermostFrame(0);
    if (!plantLines || f == nullptr || f->function == nullptr || f->function->active == 0 ||
        f->function->linesPlanted != 0)
        return;
    Frame().LeftStatus("Waiting");
    Target().InsertFunctionLineBreakpoints(*f->function);
    Frame().LeftStatus(running_word(false));
}

bool plant_lines = false;
// The target layer ended the pass before the target ran (RunNotStarted).
bool not_started = false;

// A frame was left during the current pass of a run (a function returned
// into its caller, or the pass began by leaving one).
bool left_in_pass = false;

int frame_depth()
{
    int depth = 0;
    for (FunctionFrame* f = InnermostFrame(0); f != nullptr; f = f->next)
        ++depth;
    return depth;
}

// The PC still lies in the function a quit node ends: between the quit and
// the function's end (its last instructions, the return among them).
bool in_function_of(const DebugNode* quit, uint32_t pc)
{
    const FunctionRecord* f = quit->function;
    return f != nullptr && f->startNode != nullptr && f->endNode != nullptr && pc >= quit->address &&
           pc < f->endNode->address;
}

// The program has ended when the PC stands on its own background opcode
// (the start-up's after main, exit()): the target stops there and stays.
bool at_program_end()
{
    bool ok = true;
    InvalidateMemoryReadWindow();
    const uint8_t code = ReadTargetByte(ReadPagedPC(), &ok);
    return ok && code == 0x00 && Tables().sections != nullptr;
}

void report_program_end()
{
    const int16_t value = static_cast<int16_t>(GetCachedRegister(REG_D) & 0xFFFF);
    PrintText({"***** program ended, exit value ", std::to_string(value), "\n"});
}

// The file and line a traced run wrote last (a line reached again right
// after adds its column); no line at the start of a run.
std::string traced_file;
int traced_line = -1;

// A line or a function's start: a place a source-level run stops at.
bool is_line_stop(const DebugNode* node)
{
    return node != nullptr && (node->kind == DK_LINE || node->kind == DK_START);
}

// A pass that ended inside a function the run goes through (ostep, finish,
// tgo) or in an inactive one: it is no stop of its own.
bool passes_through(const DebugNode* node)
{
    const RunControlFlags& run = RunFlags();
    return (run.over != 0 && run.levels > 0) ||
           (node != nullptr && !node->functionName.empty() && node->function != nullptr && node->function->active == 0);
}

// The line a traced run reached, as "file:line  text", and ".column" after
// the line when the statement before was on the same line, as a location
// names it; nothing for a pass that goes through.
void trace_line(const DebugNode* node)
{
    if (!is_line_stop(node) || passes_through(node))
        return;
    const bool again = traced_line == node->line && traced_file == node->text;
    traced_line = node->line;
    traced_file = node->text;
    const std::string column = again && node->column != 0 ? "." + std::to_string(node->column) : std::string();
    const std::string text = ReadSourceLine(&node->text, node->line).value_or("");
    PrintText({node->text, ":", std::to_string(node->line), column, "  ", text, "\n"});
}

}  // namespace

bool MaskedStepRequested() { return RunFlags().maskedStep != 0; }

void RunNotStarted() { not_started = true; }

void CancelExecution()
{
    RequestStop();
    RunControlFlags& run = RunFlags();
    run.instructionStep = 1;
    run.stepping = 1;
    run.countLeft = 1;
    if (!Frame().windows.disassemblyWindowShown)
        Frame().ToggleDisassemblyWindow();
}

int LeaveFunctionLevel(int core)
{
    if (core != 0)
        return 1;
    CorePositionState& c = CorePosition(core);
    c.leavePending = false;
    c.pendingQuitNode = nullptr;
    if (InnermostFrame(core) != nullptr)
        left_in_pass = true;
    LeaveFunctionFrame(core);
    return 1;
}

int UpdatePositionAtNode(DebugNode* node)
{
    RunControlFlags& run = RunFlags();
    run.entered = false;
    if (node == nullptr)
        return 0;
    SetCurrentPositionNode(node);
    const int core = 0;
    CorePositionState& c = CorePosition(core);
    if (FindSiblingNode(node, DK_QUIT) == nullptr && c.pendingQuitNode != nullptr) {
        LeaveFunctionLevel(core);
        c.pendingQuitNode = nullptr;
    }
    if (node->function != nullptr && node->function->active == 0) {
        // A halt inside an inactive function, which only an event causes.
        EnterFunctionFrame(0, node, core);
        return 1;
    }
    int result = 0;
    if (DebugNode* start = FindSiblingNode(node, DK_START); start != nullptr && !start->functionName.empty()) {
        DebugNode* table = FindDebugTableNode(&start->text, start->functionName);
        if (table == nullptr) {
            PrintError({"can't locate debug tables for: ", start->text, " ", start->functionName});
            PrintError({GetMessageText(83)});
            // A failure: the debugger cannot go on, and says so by its status.
            Frame().ExitDebugger(1);
            return 0;
        }
        if (EnterFunctionFrame(table->address, start, core) != 0) {
            SetFrameLine(start, core);
            ++result;
            run.entered = true;
        }
    }
    if (DebugNode* entry = FindEntryNodeOfFunction(node))
        MarkFrameEntry(GetEntryFrameBase(), entry, core);
    if (DebugNode* line = FindSiblingNode(node, DK_LINE)) {
        c.queuedLineNode = run.entered ? line : nullptr;
        SetFrameLine(line, core);
        ++result;
    }
    if (FindQuitNodeAtPC(node) != nullptr) {
        // Back from a call at the caller's quit (the rest of its statement
        // has no line of its own): that is the caller's next position, so
        // that a recursion is left one call at a time.
        FunctionFrame* f = InnermostFrame(core);
        if (result == 0 && left_in_pass && f != nullptr && f->function == node->function) {
            if (DebugNode* line = FindLineNodeAtAddress(node->address);
                line != nullptr && line->function == node->function)
                SetFrameLine(line, core);
            ++result;
        }
        if (result != 0 && AcceptStepLine())
            c.leavePending = true;
        else
            LeaveFunctionLevel(core);
    }
    run.entered = false;
    return result;
}

DebugNode* RunToSourcePosition(int freeRunning)
{
    RunControlFlags& run = RunFlags();
    left_in_pass = false;
    for (int core = 0; core < CORE_COUNT; ++core)
        if (CorePosition(core).leavePending)
            LeaveFunctionLevel(core);
    // An instruction step left the PC after a quit node, in the function's
    // last instructions: the run leaves the function.
    if (CorePosition(0).pendingQuitNode != nullptr)
        LeaveFunctionLevel(0);
    DebugNode* node = nullptr;
    int result = 0;
    bool stale = false;
    int depth_before = 0, levels_before = 0;
    // Frames rebuilt from the target stack: the functions stepped over are
    // as many levels as the stack holds more frames than before.
    auto count_levels = [&] {
        if (stale && run.over != 0)
            run.levels = static_cast<int16_t>(std::max(0, levels_before + frame_depth() - depth_before));
    };
    do {
        // The lines of the function the last pass left are stops too.
        plant_current_lines(plant_lines && freeRunning == 0);
        const int depth = frame_depth(), levels = run.levels;
        Target().SelectExecMode(freeRunning);
        RefreshRegisters();
        uint32_t pc = ReadCorePC(0);
        node = FindNodeAtPC(pc, 0);
        if (TakeStaleCallFrames()) {
            // Stopped inside code the target ran at full speed: the frames
            // the kernel holds are those from before it.
            if (!stale) {
                depth_before = depth;
                levels_before = levels;
            }
            stale = true;
            ClearCallFrames();
            ClearPositionState();
        }
        if (run.instructionStep != 0) {
            run.instructionStep = 0;
            RefreshRegisters();
            if (!(IsSourceBoundary(pc) && FindLineNodeAtAddress(pc) != nullptr))
                break;
        }
        result = UpdatePositionAtNode(node);
        count_levels();
    } while (result == 0 && !StopRequested());
    // A stop asked for while the target ran free (Escape, Ctrl-C, an
    // address breakpoint) leaves the PC inside a line, or on a node that is
    // no line (a return point): the frames are then those of that line's
    // function and its callers, as after a breakpoint on a line.
    // In code without debug information (a run-time routine) the frames are
    // those of the C functions that called it.
    if (StopRequested() && InnermostFrame(0) == nullptr) {
        if (!IsSourceBoundary(ReadCorePC(0))) {
            UnwindCallFrames(nullptr, false, 0);
            count_levels();
        } else if (DebugNode* line = FindLineNodeAtAddress(ReadCorePC(0)); line != nullptr && line->function != nullptr) {
            SetFrameLine(line, 0);
            count_levels();
        }
    }
    if (node != nullptr && node->kind == DK_ENTRY && node->next != nullptr && node->next->kind == DK_LINE &&
        node->next->address == node->address)
        node = node->next;
    select_innermost_frames();
    run.sourcePositionMissing = node == nullptr ? 1 : 0;
    RunAfterStopChecks();
    return node;
}

DebugNode* StepInstruction()
{
    RunControlFlags& run = RunFlags();
    if (!Frame().windows.disassemblyWindowShown)
        Frame().ToggleDisassemblyWindow();
    left_in_pass = false;
    // At a line that is also the function's quit, the frame stays while the
    // instructions up to the return are stepped: it is a pending quit now.
    for (int core = 0; core < CORE_COUNT; ++core) {
        CorePositionState& c = CorePosition(core);
        if (!c.leavePending)
            continue;
        DebugNode* here = core == 0 ? FindNodeAtAddress(ReadPagedPC()) : nullptr;
        DebugNode* quit = here != nullptr ? FindSiblingNode(here, DK_QUIT) : nullptr;
        if (quit != nullptr) {
            c.leavePending = false;
            c.pendingQuitNode = quit;
        } else {
            LeaveFunctionLevel(core);
        }
    }
    const uint32_t stepped = Target().StepOneInstruction();
    RefreshRegisters();
    (void)stepped;
    CorePositionState& c0 = CorePosition(0);
    run.sourcePositionMissing = IsSourceBoundary(ReadPagedPC()) ? 0 : 1;
    if (run.sourcePositionMissing != 0 && c0.pendingQuitNode != nullptr) {
        LeaveFunctionLevel(0);
        c0.pendingQuitNode = nullptr;
    }
    const uint32_t pc = ReadPagedPC();
    DebugNode* node = FindNodeAtAddress(pc);
    if (node != nullptr) {
        if (run.trace != 0 && is_line_stop(node)) {
            std::string line = ReadSourceLine(&node->text, node->line).value_or("");
            PrintText({"    ", line, "\n"});
        }
        DebugNode* sibling = FindSiblingNode(node, DK_START);
        if (sibling == nullptr)
            sibling = FindSiblingNode(node, DK_LINE);
        if (sibling != nullptr) {
            UpdatePositionAtNode(sibling);
        } else if (FindSiblingNode(node, DK_QUIT) != nullptr) {
            if (c0.pendingQuitNode != nullptr)
                LeaveFunctionLevel(0);
            c0.pendingQuitNode = node;
        } else {
            UpdatePositionAtNode(node);
            if (node->function != nullptr && node->function->active == 0)
                activate_temporarily(node->function);
        }
    } else {
        const int core = CoreOfAddress(pc);
        CorePositionState& c = CorePosition(core);
        // Between a quit and the return the frame stays: the PC is still in
        // its function.
        if (c.pendingQuitNode != nullptr && !in_function_of(c.pendingQuitNode, pc)) {
            DebugNode* quit = c.pendingQuitNode;
            LeaveFunctionLevel(core);
            DebugNode* line = FindLineNodeAtAddress(pc);
            FunctionFrame* f = InnermostFrame(core);
            if (line != nullptr && f != nullptr && f->node != nullptr && f->node->function == line->function &&
                f->node != line)
                UpdatePositionAtNode(line);
            (void)quit;
            c.pendingQuitNode = nullptr;
        }
    }
    if (Frame().windows.registerWindowShown)
        RefreshRegisterWindow();
    select_innermost_frames();
    RunAfterStopChecks();
    return node;
}

const char* RunProgram(const char* text)
{
    RunControlFlags& run = RunFlags();
    InvalidateMemoryReadWindow();
    const char* start = SkipWhiteSpace(text);
    LocationSpec where;
    const char* rest = SkipWhiteSpace(ParseLocation(start, where));
    NameAsFunction(where, rest);
    const char* result = rest;
    plant_lines = run.stepping != 0;
    auto stopped = [](const char* r) {
        Frame().UpdateRunState(false);
        return r;
    };
    if (!where.present) {
        result = start;
        if (RunNesting() == 0)
            run.countLeft = run.stepping != 0 ? 1 : RUN_WITHOUT_COUNT;
    } else if (where.addressGiven) {
        result = AddAddressEvent(rest, where, 1, 0, 0, 1);
    } else if (IsBareNumber(where)) {
        run.freeRunning = 0;
        plant_lines = true;
        run.countLeft = static_cast<int>(where.line);
    } else if (IsCodeLocation(where)) {
        result = AddLineEvent(rest, where, 1, 0, 1, 0, 1);
        const int error = LineEventError();
        if (error == 75 || error == 76 || error == 77 || error == 85)
            return stopped(EmptyText());
    } else {
        result = start;
        // A debugger symbol's event is a user event; the others go at their hit.
        if (!AddExpressionEvent(result, 1, 0, 1, 0, 1))
            return stopped(EmptyText());
    }

    ClearStop();
    if (FunctionFrame* f = InnermostFrame(0);
        f != nullptr && f->function != nullptr && f->function->active == 0 && run.stepping != 0) {
        f->function->active = 2;
        if (f->function->name != ".")
            Frame().ShowWarning(f->function->name + "() is now ACTIVE !!\n");
        ForceReplant();
    }
    const int before = RunNesting();
    SetRunNesting(before + 1);
    if (before == 0)
        NextRunRequest();
    if (before != 0) {
        // A run command inside an event's command text: the loop carries on
        // under the flags its handler has just set.
        SetRunNesting(2);
        return stopped(result);
    }

    ClearStop();
    // A traced run (tgo, tigo) goes from line to line as the step commands
    // do, without counting, and writes each line it reaches to the command
    // output; tgo goes through the functions a line calls as ostep does,
    // tigo traces their lines too. It ends where a run ends: at a stopping
    // event, the end of the program, Escape or a count given.
    if (run.trace != 0 && !StatementListEmpty()) {
        run.stepping = 1;
        plant_lines = true;
        run.over = run.secondTrace == 0 && IsSourceBoundary(ReadPagedPC()) ? 1 : 0;
        run.levels = 0;
        traced_line = -1;
    }
    Frame().LeftStatus(running_word(true));
    for (int core = 0; core < CORE_COUNT; ++core)
        CorePosition(core).queuedLineNode = nullptr;
    run.stepsDone = 0;
    run.firstCount = run.countLeft;
    not_started = false;
    while (!StopRequested()) {
        // What a stop at a counted address event takes back (the target
        // ends the run there as at any stopping address).
        const RunControlFlags pass = run;
        const bool disassembly_shown = Frame().windows.disassemblyWindowShown;
        if (run.animate == 0 && run.freeRunning == 0) {
            if (run.countLeft == 0)
                break;
            --run.countLeft;
        }
        if (run.stepping == 0)
            pop_all_frames();
        if (run.freeRunning == 0) {
            ++run.stepsDone;
            std::string status = run.animate != 0 ? " Animate (" + std::to_string(run.stepsDone) + ")"
                                                  : " Stepping: " + std::to_string(run.stepsDone);
            if (run.firstCount != RUN_WITHOUT_COUNT && run.over == 0 && run.animate == 0)
                status += " out of " + std::to_string(run.firstCount) + " ";
            Frame().LeftStatus(status);
        }
        if (FunctionFrame* f = InnermostFrame(0); f != nullptr && f->function != nullptr && f->function->active == 0)
            LeaveFunctionFrame(0);
        if (run.plantedMode == PLANTED_STALE || run.plantedMode != run.stepping) {
            Frame().LeftStatus("Waiting");
            Target().InsertEventBreakpoints(run.stepping == 0 ? 1 : 0);
            if (run.stepping == 0)
                pop_all_frames();
            Frame().LeftStatus(running_word(true));
            run.plantedMode = static_cast<uint8_t>(run.stepping);
        }
        plant_current_lines(plant_lines);
        DebugNode* node = nullptr;
        CorePositionState& c0 = CorePosition(0);
        const bool queued = c0.queuedLineNode != nullptr && run.instructionStep == 0;
        if (c0.queuedLineNode != nullptr) {
            node = c0.queuedLineNode;
            c0.queuedLineNode = nullptr;
            SetFrameLine(node, 0);
            if (run.instructionStep != 0)
                StepInstruction();
        } else if (run.instructionStep != 0) {
            node = StepInstruction();
        } else {
            node = RunToSourcePosition(run.stepping == 0 ? 1 : 0);
        }
        if (run.trace != 0 && run.stepping != 0) {
            trace_line(node);
            // tgo from code without lines (the start-up) runs through calls
            // from the first line it reaches.
            if (run.secondTrace == 0 && run.over == 0 && is_line_stop(node)) {
                run.over = 1;
                run.levels = 0;
            }
        }
        SetEventTestAtSamePosition(queued);
        EventRecord* hit = nullptr;
        // Where the target did not run, nothing was hit again: a breakpoint
        // at the PC neither counts nor reports.
        if (!std::exchange(not_started, false)) {
            RunHaltedScope halted;
            hit = CheckEvents(SelectedFrame(0), node);
        }
        SetEventTestAtSamePosition(false);
        if (hit != nullptr && hit->nonStopping == 0) {
            if (RunNesting() == 1)
                break;
            Frame().LeftStatus(running_word(false));
            SetRunNesting(1);
            continue;
        }
        if (hit == nullptr && AddressEventCountedDown()) {
            run.instructionStep = pass.instructionStep;
            run.stepping = pass.stepping;
            run.countLeft = pass.countLeft;
            if (Frame().windows.disassemblyWindowShown != disassembly_shown)
                Frame().ToggleDisassemblyWindow();
            ClearStop();
            continue;
        }
        if (passes_through(node)) {
            ++run.countLeft;
        } else if (run.stepping != 0 && run.countLeft != 0) {
            if (Frame().windows.registerWindowShown && run.instructionStep == 0)
                RefreshRegisterWindow();
            Frame().windows.running = false;
            Frame().UpdateSourceViews();
            Frame().windows.running = true;
        }
    }
    if (at_program_end())
        report_program_end();
    if (Frame().windows.registerWindowShown && run.instructionStep == 0)
        RefreshRegisterWindow();
    Frame().LeftStatus("Command");
    if (run.instructionStep != 0 && !Frame().windows.disassemblyWindowShown)
        Frame().ToggleDisassemblyWindow();
    run.over = 0;
    SetRunNesting(0);
    Frame().UpdateRunState(false);
    UpdateDataViews();
    Views().RefreshStackWindow(1);
    return result;
}
