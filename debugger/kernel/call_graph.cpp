#include "debugger/kernel/call_graph.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/target/disassembler.h"
#include "debugger/target/switch_tables.h"
#include "debugger/target/target_services.h"

namespace {

// What code without debug information does from where a call enters it.
struct ForeignReach {
    std::set<const FunctionRecord*> functions;  // the C functions it calls or jumps to
    bool indirect = false;  // it calls or jumps through an address
    bool unknown = false;   // it could not be followed: it may reach every C function
};

struct CallGraph {
    bool built = false;
    std::map<const FunctionRecord*, std::set<const FunctionRecord*>> calls;
    std::map<const FunctionRecord*, std::set<uint32_t>> foreign;  // calls into code without debug information
    std::set<const FunctionRecord*> indirect;  // call through an address: may reach every C function
    std::set<const FunctionRecord*> interrupts;
    // Code whose address the program takes (an operand that is not a call's
    // or jump's target, a word of its data): C functions, and entries of
    // code without debug information.
    std::set<const FunctionRecord*> takenFunctions;
    std::set<uint32_t> takenForeign;
    std::map<uint32_t, ForeignReach> followed;  // by entry
    std::vector<std::pair<uint32_t, uint32_t>> codeSections;  // [first, end) of the sections with C functions
    std::multimap<uint16_t, const FunctionRecord*> starts;  // the C functions by the CPU address of their start
    uint16_t resetEntry = 0;  // the start-up, which only a reset enters
};
CallGraph call_graph;

bool c_function(const FunctionRecord* f)
{
    return f != nullptr && !f->name.empty() && f->name[0] != '.' && f->startNode != nullptr && f->endNode != nullptr;
}

// The C function whose code holds the address (its start up to its end).
const FunctionRecord* function_of_code(uint32_t address)
{
    const DebugNode* n = FindCodeNodeAtOrBelow(address);
    if (n == nullptr || !c_function(n->function))
        return nullptr;
    const FunctionRecord* f = n->function;
    return address >= f->startNode->address && address < f->endNode->address ? f : nullptr;
}

bool in_program_window(uint32_t cpu) { return cpu >= 0x8000 && cpu < 0xC000; }

template <class F>
void each_c_function(F f)
{
    for (const SourceFileRecord* file = Tables().files; file != nullptr; file = file->next)
        for (const FunctionRecord* g = file->functions; g != nullptr; g = g->next)
            if (c_function(g))
                f(g);
}

// The code a call or jump to a CPU address from `at` goes to: the page of
// `at` for a near one inside the program window, the call's own page for a
// far one; a C function there, else (the address as paged) code without
// debug information. Without a page, the C functions at that CPU address
// in any page.
void resolve_target(uint32_t at, uint32_t cpu, int page, std::set<const FunctionRecord*>& functions,
                    std::vector<uint32_t>& elsewhere)
{
    if (!in_program_window(cpu)) {
        if (const FunctionRecord* g = function_of_code(cpu))
            functions.insert(g);
        else
            elsewhere.push_back(cpu);
        return;
    }
    if (page < 0 && in_program_window(at & 0xFFFF))
        page = static_cast<int>((at >> 16) & 0xFF);
    if (page >= 0) {
        const uint32_t paged = static_cast<uint32_t>(page) << 16 | cpu;
        if (const FunctionRecord* g = function_of_code(paged))
            functions.insert(g);
        else
            elsewhere.push_back(paged);
        return;
    }
    bool found = false;
    each_c_function([&](const FunctionRecord* g) {
        if ((g->startNode->address & 0xFFFF) <= cpu && cpu < (g->endNode->address & 0xFFFF)) {
            functions.insert(g);
            found = true;
        }
    });
    if (!found)
        elsewhere.push_back(cpu);
}

bool in_code_section(uint32_t cpu)
{
    for (const auto& [first, end] : call_graph.codeSections)
        if ((first & 0xFFFF) <= cpu && cpu < ((end - 1) & 0xFFFF) + 1)
            return true;
    return false;
}

// A word of the program that is a code address: the start of a C function
// (in any page), or a symbol of code without debug information other than
// the start-up, which only a reset enters (in the kit's link files the
// stack's top, an operand of the run-time's stack checks, has its address).
void note_taken(uint16_t word)
{
    const auto [first, end] = call_graph.starts.equal_range(word);
    for (auto it = first; it != end; ++it)
        call_graph.takenFunctions.insert(it->second);
    if (first != end || word == call_graph.resetEntry || !in_code_section(word))
        return;
    TargetServices* services = target_services();
    if (services != nullptr && services->find_symbol_exact(word))
        call_graph.takenForeign.insert(word);
}

uint16_t word_at(uint32_t address) { return ReadTargetWord(address); }

// What an instruction makes of the flow, by its first opcode byte.
enum class Flow { Next, Call, Jump, CallThrough, JumpThrough, End };

Flow flow_of(uint8_t opcode)
{
    switch (opcode) {
    case 0x06: return Flow::Jump;                         // jmp extended
    case 0x16: case 0x17: case 0x07: case 0x4A: return Flow::Call;  // jsr, bsr, call
    case 0x05: return Flow::JumpThrough;                  // jmp indexed
    case 0x15: case 0x4B: return Flow::CallThrough;       // jsr, call indexed
    case 0x3D: case 0x0A: case 0x0B: case 0x00: return Flow::End;  // rts, rtc, rti, bgnd
    default: return Flow::Next;
    }
}

// A call or jump through an indexed operand at a constant distance from
// the PC (`lbsr` and the position-independent jumps) goes to one address:
// the end of the instruction plus the distance.
bool pc_relative(uint8_t opcode, const InstructionFacts& facts)
{
    return (opcode == 0x05 || opcode == 0x15) && facts.indexedCount == 1 && facts.indexed[0].reg == 3 &&
           facts.indexed[0].plain_offset();
}

Flow flow_at(uint8_t opcode, const InstructionFacts& facts)
{
    const Flow flow = flow_of(opcode);
    if (pc_relative(opcode, facts))
        return flow == Flow::CallThrough ? Flow::Call : Flow::Jump;
    return flow;
}

// The target of a direct call or jump at `at` as a CPU address, with the
// page of a far call (-1: none).
uint32_t direct_target(uint32_t at, uint8_t opcode, const InstructionFacts& facts, int& page)
{
    page = -1;
    if (pc_relative(opcode, facts))
        return (at + static_cast<uint32_t>(facts.length) + static_cast<uint32_t>(facts.indexed[0].offset)) & 0xFFFF;
    switch (opcode) {
    case 0x17: return ReadTargetByte(at + 1);
    case 0x07: return facts.branchTarget ? *facts.branchTarget & 0xFFFF : 0;
    case 0x4A: page = ReadTargetByte(at + 3); return word_at(at + 1);
    default: return word_at(at + 1);
    }
}

// The operands of an instruction that is no direct call or jump: its words
// and its PC-relative addresses may take code addresses.
void note_operands(uint32_t at, const InstructionFacts& facts)
{
    for (int i = 1; i + 1 < facts.length; ++i)
        note_taken(word_at(at + static_cast<uint32_t>(i)));
    for (int i = 0; i < facts.indexedCount; ++i)
        if (facts.indexed[i].reg == 3 && facts.indexed[i].plain_offset())
            note_taken(static_cast<uint16_t>(at + static_cast<uint32_t>(facts.length) +
                                             static_cast<uint32_t>(facts.indexed[i].offset)));
}

bool decode(uint32_t at, InstructionFacts& facts)
{
    TargetServices* services = target_services();
    if (services == nullptr)
        return false;
    if (!IsInMemoryReadWindow(TheMemoryReadWindow().valid, at, 8))
        FillMemoryReadWindow(at, 512);
    return DecodeInstruction(*services, at, facts) > 0;
}

// A function's code from its start to its end. A switch dispatched in
// place goes to the function's own cases: its table is skipped, not read
// as instructions, and a jump to a dispatch routine stays in the function.
void scan(const FunctionRecord& f)
{
    TargetServices* services = target_services();
    for (uint32_t at = f.startNode->address; at < f.endNode->address;) {
        InstructionFacts facts;
        if (!decode(at, facts)) {
            // Not code as far as can be told: take the worst.
            call_graph.indirect.insert(&f);
            return;
        }
        const uint8_t opcode = ReadTargetByte(at);
        if (const std::optional<SwitchTable> table =
                SwitchTableAt(*services, at, facts, f.startNode->address, f.endNode->address)) {
            at = table->end();
            continue;
        }
        switch (flow_at(opcode, facts)) {
        case Flow::Call:
        case Flow::Jump: {
            int page = -1;
            const uint32_t cpu = direct_target(at, opcode, facts, page);
            if (page < 0 && IsSwitchRoutine(*services, in_program_window(cpu) ? (at & 0xFF0000) | cpu : cpu)) {
                // A call of a dispatch routine whose table was not told
                // apart: what follows is no code to read.
                if (flow_at(opcode, facts) == Flow::Call) {
                    call_graph.indirect.insert(&f);
                    return;
                }
                break;
            }
            std::vector<uint32_t> elsewhere;
            resolve_target(at, cpu, page, call_graph.calls[&f], elsewhere);
            call_graph.foreign[&f].insert(elsewhere.begin(), elsewhere.end());
            break;
        }
        case Flow::CallThrough:
        case Flow::JumpThrough: call_graph.indirect.insert(&f); break;
        default:
            if (opcode == 0x0B)
                call_graph.interrupts.insert(&f);  // rti
            note_operands(at, facts);
            break;
        }
        at += static_cast<uint32_t>(facts.length);
    }
}

// The words of the sections without C functions (constants, initialised
// data): a table of function addresses takes them. The chip's vectors
// (0xFF00 up) are not the program's: it enters them by itself, as an
// interrupt.
void scan_data_words()
{
    constexpr uint32_t kLargest = 0x10000, kVectors = 0xFF00;
    for (const LoadedSection* s = Tables().sections; s != nullptr; s = s->next) {
        bool code = false;
        for (const auto& [first, end] : call_graph.codeSections)
            code = code || (first == s->logical && end == s->logical + s->size);
        if (code || s->size < 2 || (s->logical <= 0xFFFF && s->logical >= kVectors))
            continue;
        std::vector<uint8_t> bytes(std::min(s->size, kLargest));
        if (!ReadTargetBlock(bytes, s->logical))
            continue;
        for (size_t i = 0; i + 1 < bytes.size(); ++i)
            note_taken(static_cast<uint16_t>(bytes[i] << 8 | bytes[i + 1]));
    }
}

void build_call_graph()
{
    call_graph = CallGraph{};
    call_graph.built = true;
    for (const LoadedSection* s = Tables().sections; s != nullptr; s = s->next) {
        bool holds = false;
        each_c_function([&](const FunctionRecord* f) {
            holds = holds || (f->startNode->address >= s->logical && f->startNode->address < s->logical + s->size);
        });
        if (holds)
            call_graph.codeSections.emplace_back(s->logical, s->logical + s->size);
    }
    each_c_function([](const FunctionRecord* f) {
        call_graph.starts.emplace(static_cast<uint16_t>(f->startNode->address), f);
    });
    call_graph.resetEntry = word_at(0xFFFE);
    each_c_function([](const FunctionRecord* f) { scan(*f); });
    scan_data_words();
    // The window held code and data for the scan only.
    InvalidateMemoryReadWindow();
}

// Follows code without debug information from an entry along its branches,
// calls and jumps (to their targets, and past the calls) to its returns;
// code with debug information ends a way there.
const ForeignReach& follow_foreign(uint32_t entry)
{
    if (auto it = call_graph.followed.find(entry); it != call_graph.followed.end())
        return it->second;
    constexpr size_t kMostInstructions = 0x4000;
    ForeignReach reach;
    std::set<uint32_t> seen;
    std::vector<uint32_t> work = {entry};
    while (!work.empty() && !reach.unknown) {
        const uint32_t at = work.back();
        work.pop_back();
        if (!seen.insert(at).second)
            continue;
        if (const FunctionRecord* f = function_of_code(at)) {
            reach.functions.insert(f);
            continue;
        }
        InstructionFacts facts;
        if (seen.size() > kMostInstructions || !decode(at, facts)) {
            reach.unknown = true;
            break;
        }
        const uint8_t opcode = ReadTargetByte(at);
        const uint32_t next = at + static_cast<uint32_t>(facts.length);
        const Flow flow = flow_at(opcode, facts);
        switch (flow) {
        case Flow::Call:
        case Flow::Jump: {
            int page = -1;
            const uint32_t cpu = direct_target(at, opcode, facts, page);
            resolve_target(at, cpu, page, reach.functions, work);
            if (flow == Flow::Call)
                work.push_back(next);
            break;
        }
        case Flow::CallThrough:
        case Flow::JumpThrough:
            reach.indirect = true;
            if (flow == Flow::CallThrough)
                work.push_back(next);
            break;
        case Flow::End: break;
        case Flow::Next:
            note_operands(at, facts);
            if (facts.branchTarget)
                work.push_back(*facts.branchTarget);
            if (facts.name != "bra" && facts.name != "lbra")
                work.push_back(next);
            break;
        }
    }
    InvalidateMemoryReadWindow();
    return call_graph.followed[entry] = reach;
}

}  // namespace

bool IsInterruptFunction(const FunctionRecord& function)
{
    if (!call_graph.built)
        build_call_graph();
    return call_graph.interrupts.count(&function) != 0;
}

bool CodeMayReach(uint32_t from, uint32_t address)
{
    const FunctionRecord* target = function_of_code(address);
    if (target == nullptr)
        return true;
    if (!call_graph.built)
        build_call_graph();
    if (call_graph.interrupts.count(target) != 0)
        return true;
    std::set<const FunctionRecord*> seen;
    std::vector<const FunctionRecord*> work;
    std::set<uint32_t> entered;
    bool through = false;  // some code reached calls through an address
    const auto push = [&](const FunctionRecord* f) {
        if (seen.insert(f).second)
            work.push_back(f);
    };
    // Code without debug information entered at `entry`: false when it
    // cannot be followed (it may reach any C function).
    const auto enter = [&](uint32_t entry) {
        if (!entered.insert(entry).second)
            return true;
        const ForeignReach& reach = follow_foreign(entry);
        if (reach.unknown)
            return false;
        through = through || reach.indirect;
        for (const FunctionRecord* f : reach.functions)
            push(f);
        return true;
    };
    if (const FunctionRecord* start = function_of_code(from))
        push(start);
    else if (!enter(from))
        return true;
    for (;;) {
        while (!work.empty()) {
            const FunctionRecord* f = work.back();
            work.pop_back();
            if (f == target || call_graph.indirect.count(f) != 0)
                return true;
            if (auto it = call_graph.calls.find(f); it != call_graph.calls.end())
                for (const FunctionRecord* g : it->second)
                    push(g);
            if (auto it = call_graph.foreign.find(f); it != call_graph.foreign.end())
                for (uint32_t entry : it->second)
                    if (!enter(entry))
                        return true;
        }
        // A call through an address in code without debug information goes
        // to code whose address the program takes (and what that reaches);
        // following it may find more.
        if (!through)
            return false;
        const size_t before = seen.size() + entered.size();
        for (const FunctionRecord* f : call_graph.takenFunctions)
            push(f);
        for (uint32_t entry : std::set<uint32_t>(call_graph.takenForeign))
            if (!enter(entry))
                return true;
        if (seen.size() + entered.size() == before)
            return false;
    }
}

void ForgetCallGraph() { call_graph = CallGraph{}; }
