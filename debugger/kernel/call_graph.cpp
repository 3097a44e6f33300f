#include "debugger/kernel/call_graph.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/target/disassembler.h"

namespace {

struct CallGraph {
    bool built = false;
    std::map<const FunctionRecord*, std::set<const FunctionRecord*>> calls;
    std::set<const FunctionRecord*> indirect;  // call through an address: may reach every C function
    std::set<const FunctionRecord*> interrupts;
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

// The functions a call or jump to a CPU address from `at` may go to: the
// page of `at` for a near call inside the program window, the call's own
// page for a far one, else the functions at that CPU address in any page.
void add_targets(const FunctionRecord* f, uint32_t at, uint32_t cpu, int page)
{
    std::set<const FunctionRecord*>& calls = call_graph.calls[f];
    if (!in_program_window(cpu)) {
        if (const FunctionRecord* g = function_of_code(cpu))
            calls.insert(g);
        return;
    }
    if (page < 0 && in_program_window(at & 0xFFFF))
        page = static_cast<int>((at >> 16) & 0xFF);
    if (page >= 0) {
        if (const FunctionRecord* g = function_of_code(static_cast<uint32_t>(page) << 16 | cpu))
            calls.insert(g);
        return;
    }
    for (const SourceFileRecord* file = Tables().files; file != nullptr; file = file->next)
        for (const FunctionRecord* g = file->functions; g != nullptr; g = g->next)
            if (c_function(g) && (g->startNode->address & 0xFFFF) <= cpu && cpu < (g->endNode->address & 0xFFFF))
                calls.insert(g);
}

uint16_t word_at(uint32_t address) { return ReadTargetWord(address); }

void scan(const FunctionRecord& f)
{
    std::string text;
    for (uint32_t at = f.startNode->address; at < f.endNode->address;) {
        if (!IsInMemoryReadWindow(TheMemoryReadWindow().valid, at, 8))
            FillMemoryReadWindow(at, 512);
        const int length = DisassembleInstruction(at, DISASM_TEXT, text);
        if (length <= 0) {
            // Not code as far as can be told: take the worst.
            call_graph.indirect.insert(&f);
            return;
        }
        switch (ReadTargetByte(at)) {
        case 0x06:  // jmp, jsr extended
        case 0x16: add_targets(&f, at, word_at(at + 1), -1); break;
        case 0x17: add_targets(&f, at, ReadTargetByte(at + 1), -1); break;  // jsr direct
        case 0x07:                                                           // bsr
            add_targets(&f, at, (at + 2 + static_cast<uint32_t>(static_cast<int8_t>(ReadTargetByte(at + 1)))) & 0xFFFF,
                        -1);
            break;
        case 0x4A: add_targets(&f, at, word_at(at + 1), ReadTargetByte(at + 3)); break;  // call extended
        case 0x05:                                                                      // jmp, jsr, call indexed
        case 0x15:
        case 0x4B: call_graph.indirect.insert(&f); break;
        case 0x0B: call_graph.interrupts.insert(&f); break;  // rti
        default: break;
        }
        at += static_cast<uint32_t>(length);
    }
}

void build_call_graph()
{
    call_graph = CallGraph{};
    call_graph.built = true;
    for (const SourceFileRecord* file = Tables().files; file != nullptr; file = file->next)
        for (const FunctionRecord* f = file->functions; f != nullptr; f = f->next)
            if (c_function(f))
                scan(*f);
    // The window held code for the scan only.
    InvalidateMemoryReadWindow();
}

}  // namespace

bool CodeMayReach(uint32_t from, uint32_t address)
{
    const FunctionRecord* target = function_of_code(address);
    if (target == nullptr)
        return true;
    if (!call_graph.built)
        build_call_graph();
    if (call_graph.interrupts.count(target) != 0)
        return true;
    const FunctionRecord* start = function_of_code(from);
    if (start == nullptr)
        return false;
    std::set<const FunctionRecord*> seen = {start};
    std::vector<const FunctionRecord*> work = {start};
    while (!work.empty()) {
        const FunctionRecord* f = work.back();
        work.pop_back();
        if (f == target || call_graph.indirect.count(f) != 0)
            return true;
        auto it = call_graph.calls.find(f);
        if (it == call_graph.calls.end())
            continue;
        for (const FunctionRecord* g : it->second)
            if (seen.insert(g).second)
                work.push_back(g);
    }
    return false;
}

void ForgetCallGraph() { call_graph = CallGraph{}; }
