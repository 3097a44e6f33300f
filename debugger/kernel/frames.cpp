/*
 * Keeps the main core's call stack as a linked list of frames, innermost first, together with the
 * selected frame and the last one popped. Function entry pushes a frame and leaving pops it; when
 * the list starts out empty, the callers are found by walking the target's stack and appended at
 * the outer end. Line changes update the innermost frame and can themselves enter a function or
 * start an unwind, so these routines call each other. The rest reads the list: it moves the
 * selection, finds a variable's address, decides whether optimised code still holds its value, and
 * plans where a finish must stop.
 */
#include "debugger/kernel/frames.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "debugger/kernel/call_graph.h"
#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/descriptions.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/locations.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/type_table.h"
#include "debugger/kernel/variable_lookup.h"
#include "debugger/target/calling_convention.h"

namespace {
// Head of the list and owner of all frames reached through next; next leads from a function to its
// caller.
FunctionFrame* stack = nullptr;
// Points into the list without owning, so whatever frees or pops frames must reset it.
FunctionFrame* selected = nullptr;
// Owned apart from the stack. Its next is cleared when it is popped, so that freeing it cannot run
// on into live frames.
FunctionFrame* last_popped = nullptr;
// A side result of lookups: GetVariableAddress and OpenFrameVariables set it from the frame they
// use, and FrameMatchesLocation sets it back to true.
bool frame_ready = true;
// The monitor-style command interpreter (which this kernel does not have)
// would set this on its first use.
const bool monitor_style_used = false;

void free_chain(FunctionFrame* f)
{
    while (f != nullptr) {
        // The owner deletes the frame at the end of the pass, after f has moved on, so next is
        // still read from a living frame.
        std::unique_ptr<FunctionFrame> owned(f);
        // A function named exactly "." loses its active mark together with its frame; longer names
        // that begin with a dot are left alone.
        if (f->function != nullptr && f->function->name == ".")
            f->function->active = 0;
        f = f->next;
    }
}

// An empty name does not make a placeholder; callers that need a name test for that separately.
bool placeholder(const FunctionRecord* f) { return f == nullptr || (!f->name.empty() && f->name[0] == '.'); }

// What the frame bases need of a function's first argument.
struct FirstArgument {
    // Not purely a size: 64 stands for types with derivation levels, and a basic type the chain
    // does not list passes through as its own code.
    uint32_t width = 0;
    bool word = false;
    uint32_t flags = 0;
};

// The first matching record decides. A function without one gives all zeros, which the frame base
// computations receive as they are.
FirstArgument first_argument(const FunctionRecord& f)
{
    FirstArgument a;
    for (const VariableRecord& v : f.variableSpan()) {
        if (v.storageClass != SC_FIRSTARG && v.storageClass != SC_FIRSTREG)
            continue;
        uint8_t basic = BasicTypeOf(v.type);
        // The tests run in order, so the enumeration codes and 44 and 45 are settled before
        // derivation levels are looked at.
        a.width = basic == 44 || basic == TYPE_SHORT_ENUM  ? 16
                  : basic == 45 || basic == TYPE_LONG_ENUM ? 32
                  : basic == TYPE_CHAR_ENUM                ? 8
                  : basic == TYPE_INT_ENUM                 ? 24
                  : CountDerivationLevels(v.type) > 0      ? 64
                                                           : basic;
        a.word = v.value != 0;
        size_t i = LevelWordIndex(v.type);
        // A descriptor too short to have the level word gives flags 0 instead of a read past its
        // end.
        a.flags = i < v.descriptor.words.size() ? v.descriptor.words[i] : 0;
        break;
    }
    return a;
}

// The bytes the function whose code holds the address has pushed there,
// its code followed from its start (once per load).
std::optional<uint32_t> pushed_bytes_at(uint32_t address)
{
    DebugNode* n = FindCodeNodeAtOrBelow(address);
    if (n == nullptr || placeholder(n->function))
        return std::nullopt;
    FunctionRecord& f = *n->function;
    // The nearest node at or below may belong to a function that ended before the address, so the
    // range is checked too; the end address itself is already outside.
    if (f.startNode == nullptr || f.endNode == nullptr || address < f.startNode->address || address >= f.endNode->address)
        return std::nullopt;
    // The result is stored in the function record, so later questions about the same function cost
    // a lookup and not another walk through its code.
    if (!f.stackDepths.followed)
        f.stackDepths = FollowStackDepths(KernelTarget(), f.startNode->address, f.endNode->address);
    return StackDepthAt(f.stackDepths, address);
}

// Code without debug information (the run-time library) by the routines it
// begins at: their code followed once per load.
std::map<uint32_t, StackDepths> foreign_depths;

// The bytes the routine of code without debug information holding the
// address has pushed there: its code followed from the nearest symbol at
// or below that reaches the address (an internal label may lie between
// the routine's start and the address).
std::optional<uint32_t> foreign_pushed_bytes_at(uint32_t address)
{
    // A symbol 0x1000 or more bytes below the address ends the search. For address 0x8123 with a
    // label at 0x8120 whose followed code does not reach it, the search goes on from 0x811F and
    // may find the routine's start at 0x8100.
    constexpr uint32_t kReach = 0x1000;
    constexpr int kSymbolsTried = 8;
    KernelTargetServices& target = KernelTarget();
    uint32_t below = address;
    for (int i = 0; i < kSymbolsTried; ++i) {
        const std::optional<TargetSymbol> symbol = target.find_symbol_by_address(below);
        if (!symbol || symbol->value > address || address - symbol->value >= kReach)
            return std::nullopt;
        // The entry stays even when the followed code misses the address, so an internal label is
        // followed once and then passed over quickly.
        auto [it, added] = foreign_depths.try_emplace(symbol->value);
        if (added)
            it->second = FollowStackDepths(target, symbol->value, symbol->value + kReach);
        if (const std::optional<uint32_t> pushed = StackDepthAt(it->second, address))
            return pushed;
        // Going one below symbol 0 would wrap round to the highest address.
        if (symbol->value == 0)
            return std::nullopt;
        below = symbol->value - 1;
    }
    return std::nullopt;
}

// The bytes the function at the PC has pushed: as its code says, else the
// prologue's when its entry is known and the PC is past its start.
std::optional<uint32_t> frame_size_at_pc()
{
    const uint32_t pc = ReadPagedPC();
    if (std::optional<uint32_t> pushed = pushed_bytes_at(pc))
        return pushed;
    DebugNode* n = FindCodeNodeAtOrBelow(pc);
    // At a start node the prologue has pushed nothing yet, so its frame size would be too large
    // there.
    if (n == nullptr || FindSiblingNode(n, DK_START) != nullptr || placeholder(n->function) ||
        n->function->entryNode == nullptr)
        return std::nullopt;
    // On an entry node endLine carries the prologue's frame size, not a line number; function_at
    // reads it the same way.
    return n->function->entryNode->endLine;
}

// A linear search in which the first entry with the key wins; an unknown key gives null.
FunctionRecord* function_of_key(uint32_t key)
{
    for (FunctionOffsetEntry* e = Tables().functionOffsets; e != nullptr; e = e->next)
        if (e->offset == key)
            return e->function;
    return nullptr;
}

// The kernel's tables as the stack walk sees them.
class ProgramFrames : public CallStackProgram {
public:
    bool is_source_boundary(uint32_t address) override { return IsSourceBoundary(address); }
    std::optional<StackFunction> function_at(uint32_t address) override
    {
        // Code of placeholders and unnamed functions is reported as having no function.
        DebugNode* n = FindCodeNodeAtOrBelow(address);
        if (n == nullptr || n->function == nullptr || placeholder(n->function) || n->function->name.empty())
            return std::nullopt;
        FunctionRecord& f = *n->function;
        StackFunction s;
        DebugNode* entry = f.entryNode;
        // Without an entry node the start serves as the entry, and 0 when both are missing.
        s.entryAddress = entry != nullptr ? entry->address : f.startNode != nullptr ? f.startNode->address : 0;
        s.startAddress = f.startNode != nullptr ? f.startNode->address : 0;
        s.localFrameSize = entry != nullptr ? entry->endLine : 0;
        // A flag on either node is enough to make the function far.
        s.far = (f.startNode != nullptr && (f.startNode->flags & NODE_PLUS_FLAG) != 0) ||
                (entry != nullptr && (entry->flags & NODE_PLUS_FLAG) != 0);
        FirstArgument first = first_argument(f);
        s.firstArgumentSize = FirstArgumentPushedSize(first.width, first.word, first.flags);
        // The call-graph header at the entry: "frames,arguments" and the
        // separator, ";" for an interrupt function. A function whose
        // prologue pushes nothing has its start, entry and header at one
        // address, in any order.
        bool header = false;
        DebugNode* from = f.startNode != nullptr ? f.startNode : entry;
        // The bound includes the entry's own address because the header may follow the entry node
        // there. Without an entry node the loop ends at once and the header counts as absent.
        for (DebugNode* c = from; c != nullptr && entry != nullptr && c->address <= entry->address; c = c->next) {
            if (c->kind != DK_CALL || c->address != entry->address)
                continue;
            size_t comma = c->text.find(',');
            // For "2,6;" the comma is at 1 and the separator at 3, so the argument bytes are 6 and
            // the function is an interrupt; "2,6," gives 6 and an ordinary function. A text
            // lacking either mark is passed over.
            size_t sep = c->text.find_first_of(",;", comma == std::string::npos ? 0 : comma + 1);
            if (comma == std::string::npos || sep == std::string::npos)
                continue;
            s.stackArgumentBytes = static_cast<uint32_t>(std::strtoul(c->text.c_str() + comma + 1, nullptr, 10));
            s.interrupt = c->text[sep] == ';';
            header = true;
            break;
        }
        // The linked file keeps no header: the code tells an interrupt function.
        if (!header)
            s.interrupt = IsInterruptFunction(f);
        // Without a header the bytes are summed from the argument records, each rounded up to an
        // even size: 1 counts as 2 and 3 as 4. The first argument is left out because
        // firstArgumentSize already covers it.
        if (!header)
            for (const VariableRecord& v : f.variableSpan())
                if (IsArgumentClass(v.storageClass) && v.storageClass != SC_FIRSTARG && v.storageClass != SC_FIRSTREG)
                    s.stackArgumentBytes += (v.size + 1) & ~1u;
        return s;
    }
    std::optional<uint32_t> pushed_at(uint32_t address) override { return pushed_bytes_at(address); }
    std::optional<uint32_t> foreign_pushed_at(uint32_t address) override { return foreign_pushed_bytes_at(address); }
};

void select_innermost() { selected = stack; }

}  // namespace

// The cache is keyed by symbol address alone, so it must be emptied when other code may stand at
// the same addresses, or the old depths would be used for it.
void ForgetForeignStackDepths() { foreign_depths.clear(); }

FunctionFrame* InnermostFrame(int core) { return core == 0 ? stack : nullptr; }
FunctionFrame* SelectedFrame(int core) { return core == 0 ? selected : nullptr; }
FunctionFrame* LastPoppedFrame() { return last_popped; }

void SelectFrame(int core, FunctionFrame* frame)
{
    if (core == 0)
        selected = frame;
}

bool HasCurrentFrame() { return selected != nullptr; }

bool FrameReadyFlag() { return frame_ready; }
void SetFrameReadyFlag(bool ready) { frame_ready = ready; }

void FreeFrameStacks()
{
    free_chain(stack);
    stack = nullptr;
    // The popped frame is not on the stack list, so it needs its own release.
    if (last_popped != nullptr) {
        last_popped->next = nullptr;
        free_chain(last_popped);
        last_popped = nullptr;
    }
    // The selection pointed into the list just freed.
    selected = nullptr;
}

void ClearCallFrames()
{
    FreeFrameStacks();
    Views().ClearCallFrames();
}

// Besides the frames it resets the run state that goes with them, such as the entered flag, which
// would otherwise keep SetFrameLine from moving a new frame's line forward.
void ClearFunctionFrames()
{
    FreeFrameStacks();
    ClearPositionState();
    RunFlags().entered = false;
    RunFlags().instructionStep = 0;
    ClearResetMode();
}

// Returns 1 when a frame was pushed and 0 when none was. The key is used only when there is no
// node.
int PushFunctionFrame(uint32_t key, DebugNode* node, int core)
{
    if (!IsMainCore(core))
        return 0;
    FunctionRecord* function = node != nullptr ? node->function : function_of_key(key);
    if (function == nullptr)
        return 0;
    FirstArgument first = first_argument(*function);
    KernelTargetServices& target = KernelTarget();
    // The stack pointer tells activations of one function apart: a recursive call has another
    // value.
    uint32_t stack_key = GetCurrentStackPointer(target);
    DebugNode* start = node != nullptr ? FindSiblingNode(node, DK_START) : nullptr;
    // Stopped inside the function's prologue (its first line goes on past
    // the start) the code has pushed already: the base is found as at any
    // other instruction of the function.
    const uint32_t pc = ReadPagedPC();
    const bool past_start = start != nullptr && function->startNode == start && function->endNode != nullptr &&
                            pc > start->address && pc < function->endNode->address;
    // A call by key alone has no node and counts as standing at the function's start.
    const bool at_start = node == nullptr || (start != nullptr && !past_start);
    uint32_t base;
    if (at_start) {
        base = ComputeArgumentFrameBase(target, first.width, first.word, first.flags);
        // The same function at the same stack pointer is one call reported twice, so it gets no
        // second frame.
        if (stack != nullptr && stack->function == function && stack->stackKey == stack_key)
            return 0;
    } else {
        // A placeholder has no prologue data to go by, so its frame size is passed as unknown.
        base = ComputeFunctionFrameBase(target, placeholder(function) ? std::nullopt : frame_size_at_pc(), first.width,
                                        first.word, first.flags);
    }
    RunControlFlags& run = RunFlags();
    // While stepping over, the level is counted before the active test, because LeaveFunctionFrame
    // counts down before its own test; a different order would unbalance the two.
    if (run.over != 0 && !placeholder(function)) {
        ++run.levels;
        if (function->active == 0)
            return 0;
    }
    auto* frame = new FunctionFrame;
    frame->line = function->firstLine;
    // At the start the arguments are not yet in their final places. MarkFrameEntry sets ready
    // later, and home_of picks the place by it.
    frame->ready = at_start ? 0 : 1;
    frame->function = function;
    frame->frameBase = base;
    frame->stackKey = stack_key;
    frame->next = stack;
    stack = frame;
    select_innermost();
    // The frame it was called from now stands where the call returns to.
    if (frame->next != nullptr) {
        // One step of the walk is enough for the frame just beneath. A 0 means the address is
        // unknown, which VariableAvailable checks for.
        ProgramFrames program;
        std::vector<CallerFrame> caller = WalkCallStack(target, program, pc, 1);
        frame->next->returnAddress = caller.empty() ? 0 : caller.front().address;
    }
    if (node != nullptr) {
        // The new frame must already head the stack here: SetFrameLine enters a function whenever
        // the node's function differs from the head's, and would otherwise push again.
        DebugNode* at = start != nullptr ? start : FindSiblingNode(node, DK_LINE);
        SetFrameLine(at != nullptr ? at : node, core);
    }
    SetEntryFrameBase(base);
    Views().PushCallFrame(core);
    return 1;
}

int EnterFunctionFrame(uint32_t key, DebugNode* node, int core)
{
    int pushed = PushFunctionFrame(key, node, core);
    // A lone frame means the callers were never recorded, so they are unwound from the target now.
    // The push argument is false because the innermost frame already exists.
    if (pushed != 0 && stack != nullptr && stack->next == nullptr && stack->function != nullptr)
        UnwindCallFrames(stack->function->entryNode != nullptr ? stack->function->entryNode : node, false, core);
    return pushed;
}

// Returns 1 after a pop and also for an empty stack; 0 means another core, or a function that had
// no frame pushed because it was being stepped over.
int LeaveFunctionFrame(int core)
{
    if (!IsMainCore(core))
        return 0;
    if (stack == nullptr)
        return 1;
    FunctionRecord* function = stack->function;
    RunControlFlags& run = RunFlags();
    // The counterpart of the count in PushFunctionFrame: an inactive function pushed no frame, so
    // popping here would remove its caller's.
    if (run.over != 0 && !placeholder(function) && run.levels > 0) {
        --run.levels;
        if (function != nullptr && function->active == 0)
            return 0;
    }
    // State 2 lasts for one activation: leaving the function sets it back to 0, with a warning
    // unless the name begins with a dot.
    if (function != nullptr && function->active == 2) {
        if (function->name.empty() || function->name[0] != '.')
            Frame().ShowWarning(function->name + "() is now DEACTIVATED !!");
        function->active = 0;
        function->linesPlanted = 0;
    }
    // One popped frame is kept at a time, so a pointer from LastPoppedFrame lasts until the next
    // pop or a full clear.
    if (last_popped != nullptr) {
        last_popped->next = nullptr;
        free_chain(last_popped);
    }
    last_popped = stack;
    stack = stack->next;
    last_popped->next = nullptr;
    select_innermost();
    Views().PopCallFrame(core);
    return 1;
}

void MarkFrameEntry(uint32_t frameBase, DebugNode* node, int core)
{
    if (!IsMainCore(core))
        return;
    const bool existed = stack != nullptr;
    if (!existed)
        UnwindCallFrames(node, true, core);
    if (stack == nullptr) {
        PrintError({"Program EXECUTION PROBABLY BROKEN !LOCALS "});
        return;
    }
    // Bit 0 marks the entry as seen, so later calls for the same frame change neither its base nor
    // its ready state.
    if ((stack->flags & 1) == 0) {
        stack->flags |= 1;
        stack->ready = 1;
        // A frame the unwind has just built keeps the base computed for it; one pushed at the
        // function's start takes the base known at entry.
        if (existed)
            stack->frameBase = frameBase;
    }
}

void UnwindCallFrames(DebugNode* node, bool push, int core)
{
    if (!IsMainCore(core))
        return;
    FrameWindows& windows = Frame().windows;
    // The window counts as hidden while frames are added, then gets its state back and one
    // refresh, instead of reacting to each frame.
    const bool shown = windows.stackWindowShown;
    windows.stackWindowShown = false;
    if (push)
        PushFunctionFrame(0, node, core);
    ProgramFrames program;
    // The walk starts where the processor stands when that is in the node's
    // function: at its first instructions the prologue has not run yet (the
    // entry node lies behind it) and the return address is still at SP.
    const uint32_t pc = ReadPagedPC();
    uint32_t at = pc;
    if (node != nullptr) {
        DebugNode* here = FindCodeNodeAtOrBelow(pc);
        if (here == nullptr || here->function != node->function)
            at = node->address;
    }
    // Callers are appended behind the outermost frame, so the frames already present stay in
    // front.
    FunctionFrame* tail = stack;
    while (tail != nullptr && tail->next != nullptr)
        tail = tail->next;
    for (const CallerFrame& c : WalkCallStack(KernelTarget(), program, at)) {
        // The line of the call: the node at or below the address it returns to.
        DebugNode* n = FindLineNodeAtAddress(c.address - 1);
        if (n == nullptr || n->function == nullptr)
            break;
        auto* frame = new FunctionFrame;
        frame->function = n->function;
        frame->returnAddress = c.address;
        frame->node = n;
        frame->line = n->line;
        frame->column = n->column;
        frame->lastLine = n->endLine > n->line ? n->endLine - 1u : n->line;
        frame->ready = 1;
        frame->frameBase = c.frameBase;
        // With no frame at all, the first caller found becomes the head and the selection.
        if (tail == nullptr) {
            stack = frame;
            select_innermost();
        } else {
            tail->next = frame;
        }
        tail = frame;
        Views().AppendCallFrame(core, frame);
    }
    windows.stackWindowShown = shown;
    if (shown)
        Views().RefreshStackWindow(1);
}

void SetFrameLine(DebugNode* node, int core)
{
    if (!IsMainCore(core) || node == nullptr)
        return;
    uint32_t line = node->line, column = node->column;
    uint32_t last = node->endLine > line ? node->endLine - 1u : line;
    uint32_t end_column = node->endColumn;
    // An empty stack is rebuilt from the target; a node in another function counts as entering it.
    // Either may leave the stack empty, or another function at its head.
    if (stack == nullptr)
        UnwindCallFrames(node, true, core);
    else if (node->function != nullptr && stack->function != node->function)
        EnterFunctionFrame(0, node, core);
    if (stack == nullptr)
        return;
    stack->node = node;
    // With no column and the same line nothing has moved; only a missing last line is filled in.
    if ((column == 0 && stack->line == line && !monitor_style_used)) {
        if (stack->lastLine == 0)
            stack->lastLine = last;
        return;
    }
    if (!(RunFlags().entered && line > stack->line)) {
        stack->line = line;
        stack->column = column;
        // The node's end column applies only when the statement ends on the line it begins on.
        stack->endColumn = last != line ? 1024 : end_column;
    }
    stack->lastLine = last;
}

bool MoveCurrentFrame(char letter, const LocationSpec* location)
{
    const bool filter = location != nullptr && location->present;
    // Dereferences location, so it may be called only when filter is true.
    auto matches = [&](FunctionFrame* f) { return FrameMatchesLocation(f->function, f->line, *location); };
    switch (letter) {
    case 'b':
        selected = stack;
        return true;
    case 't': {
        FunctionFrame* f = stack;
        while (f != nullptr && f->next != nullptr)
            f = f->next;
        selected = f;
        return true;
    }
    // Without a filter the result tells whether the selection moved. With one, the search runs
    // outward from the next frame, or from the current one if it is the outermost, and a miss
    // restores the old selection.
    case 'u': {
        FunctionFrame* before = selected;
        if (selected != nullptr && selected->next != nullptr)
            selected = selected->next;
        if (!filter)
            return selected != before;
        for (FunctionFrame* f = selected; f != nullptr; f = f->next)
            if (matches(f)) {
                selected = f;
                return true;
            }
        selected = before;
        return false;
    }
    case 'd': {
        for (;;) {
            FunctionFrame* below = stack;
            // The links lead outward only, so the next inner frame is found by walking from the
            // head.
            while (below != nullptr && below->next != selected)
                below = below->next;
            // At the innermost frame the search ends. Unlike the upward search, a miss leaves the
            // selection there and does not restore it.
            if (below == nullptr || selected == stack) {
                selected = stack;
                return !filter || (selected != nullptr && matches(selected));
            }
            selected = below;
            if (!filter || matches(selected))
                return true;
        }
    }
    default:
        PrintError({"usage: i[udtb] (Up Down Top Bottom)\n"});
        return false;
    }
}

void PrintCallerFrames(const char* text)
{
    // The selection is moved along the callers while printing and put back at the end. The
    // starting frame itself is not printed; with "v" its variables are opened.
    FunctionFrame* start = selected;
    const bool browse = text != nullptr && (*text == 'v' || *text == 'V');
    if (browse)
        OpenFrameVariables(selected, text);
    for (FunctionFrame* f = start != nullptr ? start->next : nullptr; f != nullptr; f = f->next) {
        selected = f;
        PrintFunctionLines();
        if (browse)
            OpenFrameVariables(f, text);
    }
    selected = start;
}

void OpenFrameVariables(FunctionFrame* frame, const char* text)
{
    frame_ready = frame != nullptr && frame->ready != 0;
    std::string options;
    // For "vp& x" the "v" is skipped, "p&" is collected and the space ends the options.
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (*p == 'v' || *p == 'V')
            continue;
        if (*p != 'p' && *p != '&')
            break;
        options += *p;
    }
    Frame().OpenVariablesBrowser(630, frame, options);
}

bool FrameMatchesLocation(FunctionRecord* function, uint32_t line, const LocationSpec& location)
{
    frame_ready = true;
    if (function == nullptr)
        return false;
    if (location.fileName && (function->file == nullptr || !SourceFileNameMatches(function->file->name, *location.fileName)))
        return false;
    if (location.functionName && function->name != *location.functionName)
        return false;
    if (location.name && FindFunctionVariable(function, *location.name) == nullptr)
        return false;
    if (location.line != 0 && line != location.line)
        return false;
    return true;
}

int CoreOfAddress(uint32_t address)
{
    if ((TwoCoreFlags() & 0x40) == 0)
        return 0;
    // The smaller value is taken from the larger because unsigned subtraction would wrap. With PCs
    // 0x100 and 0x300, address 0x200 is equally far from both, and the tie goes to core 1.
    uint32_t d0 = address > ReadCorePC(0) ? address - ReadCorePC(0) : ReadCorePC(0) - address;
    uint32_t d1 = address > ReadCorePC(1) ? address - ReadCorePC(1) : ReadCorePC(1) - address;
    return d0 >= d1 ? 1 : 0;
}

bool IsSecondCoreFile(const SourceFileRecord* file) { return file != nullptr && IsSecondCoreProcessor(file->processor); }

uint32_t GetVariableAddress(const VariableRecord& variable, FunctionFrame* frame)
{
    switch (variable.storageClass) {
    case SC_NOHOME:
        return 0;
    case SC_FIX:
    case SC_FIXEXT:
    case SC_ABSOLU:
    case SC_ENUMMEM:
        return variable.value;
    default:
        break;
    }
    // The search goes outward from the given frame, so in a recursion that frame decides which
    // activation is read. When no frame belongs to the owner the result is 0, the same as for a
    // variable without a home.
    for (FunctionFrame* f = frame; f != nullptr; f = f->next) {
        if (f->function == nullptr || f->function != variable.owner)
            continue;
        frame_ready = f->ready != 0;
        return FrameVariableAddress(variable.storageClass, variable.value, f->frameBase, f->ready != 0,
                                    BasicTypeOf(variable.type));
    }
    return 0;
}

namespace {

// A location record of optimised code (kind store): "n.w.L" with n the
// offset of a frame slot from the frame base and w its bytes, L "s" when
// the slot holds its variable from the record's address on, "-" when not;
// n 0 with w 0 (D or B) and w 4 (X) for the register argument, L its
// register or "-".
struct LocationRecord {
    int32_t number = 0;
    int32_t width = 0;
    char letter = 0;
};

// "-4.2.s" gives number -4, width 2 and letter s. A missing number, dot or letter rejects the
// record, and the caller skips it.
std::optional<LocationRecord> read_location_record(const std::string& text)
{
    LocationRecord r;
    const char* p = text.c_str();
    char* end = nullptr;
    r.number = static_cast<int32_t>(std::strtol(p, &end, 10));
    if (end == p || *end != '.')
        return std::nullopt;
    p = end + 1;
    r.width = static_cast<int32_t>(std::strtol(p, &end, 10));
    if (end == p || end[0] != '.' || end[1] == '\0')
        return std::nullopt;
    r.letter = end[1];
    return r;
}

// Where a variable lives in its frame: in registers, or at an offset from
// the frame base (as the frame slots of the records count it).
struct Home {
    bool registers = false;
    int32_t offset = 0;
};

std::optional<Home> home_of(const VariableRecord& v, const FunctionFrame& f)
{
    switch (v.storageClass) {
    // Automatic variables are counted downward from the base, so the value 4 means offset -4.
    case SC_AUT: return Home{false, -static_cast<int32_t>(v.value)};
    case SC_ARG: return Home{false, static_cast<int32_t>(v.value) + 2};
    // This class and the next change places at entry: before the frame is ready this one is still
    // in its stack slot and the first argument in registers, afterwards the reverse.
    case SC_REGARG: return f.ready != 0 ? Home{true, 0} : Home{false, static_cast<int32_t>(v.value) + 2};
    case SC_FIRSTARG: return f.ready != 0 ? Home{false, static_cast<int32_t>(v.value)} : Home{true, 0};
    case SC_FIRSTREG:
    case SC_REG:
    case SC_RFARG: return Home{true, 0};
    default: return std::nullopt;
    }
}

}  // namespace

// The widened type holds only while the PC is exactly on the start address of the innermost
// frame's function; one instruction further the argument is read as the declared float.
uint32_t VariableTypeInFrame(const VariableRecord& variable, FunctionFrame* frame)
{
    if (variable.storageClass != SC_ARG || variable.type != TYPE_FLOAT || !Tables().floatArgumentsWidened)
        return variable.type;
    FunctionFrame* f = frame;
    while (f != nullptr && (f->function == nullptr || f->function != variable.owner))
        f = f->next;
    if (f == nullptr || f != InnermostFrame(0) || f->function->startNode == nullptr)
        return variable.type;
    return ReadPagedPC() == f->function->startNode->address ? static_cast<uint32_t>(TYPE_DOUBLE) : variable.type;
}

bool VariableAvailable(const VariableRecord& variable, FunctionFrame* frame)
{
    if (variable.storageClass == SC_NOHOME)
        return false;
    FunctionFrame* f = frame;
    while (f != nullptr && (f->function == nullptr || f->function != variable.owner))
        f = f->next;
    // With no frame of the owner, or no home known for the storage class, there is nothing to
    // judge by and the variable counts as available.
    if (f == nullptr)
        return true;
    const std::optional<Home> home = home_of(variable, *f);
    if (!home)
        return true;
    const bool innermost = f == InnermostFrame(0);
    // A register of a caller holds what its callee left there.
    if (home->registers && !innermost)
        return false;
    const FunctionRecord& function = *f->function;
    if (function.startNode == nullptr || function.endNode == nullptr)
        return true;
    // The innermost frame stands at the PC, a caller at the address its callee returns to.
    const uint32_t at = innermost ? ReadPagedPC() : f->returnAddress;
    const uint32_t start = function.startNode->address, end = function.endNode->address;
    const int32_t size = static_cast<int32_t>(variable.size != 0 ? variable.size : 2);
    // The last state of each record's place at or before where the frame
    // stands; a place of the variable out of date makes it unavailable.
    std::vector<std::pair<std::pair<int32_t, int32_t>, bool>> places;
    // Stopping at the first record past the function relies on the list being in ascending address
    // order, as does letting a later record replace an earlier one.
    for (DebugNode* n = Tables().storeList; n != nullptr && n->address < end; n = n->next) {
        if (n->address < start)
            continue;
        const std::optional<LocationRecord> r = read_location_record(n->text);
        if (!r)
            continue;
        bool applies;
        // For a register home, records of width 4 count only when the variable is larger than two
        // bytes.
        if (home->registers)
            applies = r->number == 0 && (r->width == 0 || (r->width == 4 && size > 2));
        else
            applies = r->width > 0 && r->width != 4 && r->number < home->offset + size &&
                      home->offset < r->number + r->width;
        if (!applies)
            continue;
        // A caller whose return address is not known: a place with records
        // is not trusted.
        if (at == 0)
            return false;
        if (n->address > at)
            continue;
        const std::pair<int32_t, int32_t> place{r->number, r->width};
        // The latest record of a place wins: with "-4.2.s" at 0x8010 and "-4.2.-" at 0x8020, the
        // variable is available at 0x8018 and no longer at 0x8020.
        auto it = std::find_if(places.begin(), places.end(), [&](const auto& p) { return p.first == place; });
        const bool holds = r->letter != '-';
        if (it == places.end())
            places.push_back({place, holds});
        else
            it->second = holds;
    }
    // No applying record at or before this point leaves the list empty, and the variable counts as
    // available.
    return std::all_of(places.begin(), places.end(), [](const auto& p) { return p.second; });
}

namespace {

// The frame a finish leaves: its function and stack key at the command.
const FunctionRecord* finish_function = nullptr;
// Kept beside the function so that another activation of the same function, with a different key,
// is not taken for the one being finished.
uint32_t finish_stack_key = 0;

}  // namespace

void BeginFinishLeg()
{
    FunctionFrame* f = InnermostFrame(0);
    finish_function = f != nullptr ? f->function : nullptr;
    finish_stack_key = f != nullptr ? f->stackKey : 0;
}

// Clearing the function is enough, since PlanFinishLeg then refuses whatever the key is.
void EndFinishLeg() { finish_function = nullptr; }

// False means no plan could be made: the innermost frame is not the one recorded by
// BeginFinishLeg, nodes are missing, or no stopping place was found.
bool PlanFinishLeg(FinishLegPlan& plan)
{
    plan = FinishLegPlan{};
    FunctionFrame* f = InnermostFrame(0);
    if (finish_function == nullptr || f == nullptr || f->function != finish_function || f->stackKey != finish_stack_key)
        return false;
    const FunctionRecord* function = f->function;
    if (function->startNode == nullptr || function->entryNode == nullptr || function->endNode == nullptr)
        return false;
    const uint32_t pc = ReadPagedPC();
    // On a line or start node of the function the caller can be looked up by a stack walk, so the
    // plan is the single return address with the stack pointer expected after the return.
    if (DebugNode* here = FindNodeAtAddress(pc);
        here != nullptr && here->function == function &&
        (FindSiblingNode(here, DK_LINE) != nullptr || FindSiblingNode(here, DK_START) != nullptr)) {
        ProgramFrames program;
        const std::vector<CallerFrame> callers = WalkCallStack(KernelTarget(), program, pc, 1);
        if (!callers.empty()) {
            plan.addresses = {callers.front().address};
            plan.sp = callers.front().returnSp;
            plan.returns = true;
            return true;
        }
    }
    // Otherwise the PC must lie between entry and end, where the current stack pointer can serve
    // for the plan.
    if (pc < function->entryNode->address || pc >= function->endNode->address)
        return false;
    // The function may leave at several places, so the address of each quit node before its end is
    // collected.
    for (DebugNode* n = function->startNode; n != nullptr && n != function->endNode; n = n->next)
        if (n->kind == DK_QUIT)
            plan.addresses.push_back(n->address);
    plan.sp = GetCachedRegister(REG_S) & 0xFFFF;
    // A function without quit nodes gives nothing to stop at, so the plan fails.
    return !plan.addresses.empty();
}
