#include "debugger/target/switch_tables.h"

#include <string_view>

#include "debugger/target/disassembler.h"
#include "debugger/target/target_services.h"

namespace {

// The run-time routines of the switch dispatch (the code generator's
// helper names with the run-time library's "c_").
struct SwitchRoutineRow {
    std::string_view name;
    bool tableBehindCall;  // called, its table the code behind the call
};
constexpr SwitchRoutineRow switch_routine_rows[] = {
    {"c_jptab", true},
    {"c_jtab", false},
    {"c_jltab", false},
};

const SwitchRoutineRow* switch_routine_row(TargetServices& target, uint32_t address)
{
    const std::optional<TargetSymbol> symbol = target.find_symbol_exact(address);
    if (!symbol)
        return nullptr;
    for (const SwitchRoutineRow& row : switch_routine_rows)
        if (symbol->name == row.name)
            return &row;
    return nullptr;
}

bool switch_in_window(uint32_t cpu) { return cpu >= 0x8000 && cpu < 0xC000; }

// A CPU address of code reached from `at`: in the program window, in the
// page of `at`.
uint32_t switch_paged(uint32_t at, uint32_t cpu)
{
    cpu &= 0xFFFF;
    return switch_in_window(cpu) ? (at & 0xFF0000) | cpu : cpu;
}

// The address a near call at `at` goes to, if it names one.
std::optional<uint32_t> switch_call_target(TargetServices& target, uint32_t at, const InstructionFacts& facts)
{
    switch (target.read_byte(at)) {
    case 0x16: return switch_paged(at, target.read_word(at + 1));  // jsr extended
    case 0x17: return target.read_byte(at + 1);                      // jsr direct
    case 0x07: return facts.branchTarget;                            // bsr
    case 0x15:                                                       // jsr n,pc (lbsr)
        if (facts.indexedCount == 1 && facts.indexed[0].reg == 3 && facts.indexed[0].plain_offset())
            return switch_paged(at, at + static_cast<uint32_t>(facts.length) +
                                        static_cast<uint32_t>(facts.indexed[0].offset));
        return std::nullopt;
    default: return std::nullopt;
    }
}

// The count of the run dispatched at `dispatch` (after `lsld` when the
// table holds addresses): the compare before the branch away in front of
// it, or 256 when a byte switch compares nothing.
std::optional<uint32_t> switch_count(TargetServices& target, uint32_t dispatch)
{
    uint32_t branch = 0;
    if (target.read_byte(dispatch - 2) == 0x24)  // bhs
        branch = dispatch - 2;
    else if (target.read_byte(dispatch - 4) == 0x18 && target.read_byte(dispatch - 3) == 0x24)  // lbhs
        branch = dispatch - 4;
    else
        return 256;
    if (target.read_byte(branch - 2) == 0xC1)  // cmpb #n
        return target.read_byte(branch - 1);
    if (target.read_byte(branch - 3) == 0x8C)  // cpd #n
        return target.read_word(branch - 2);
    return std::nullopt;
}

}  // namespace

uint32_t SwitchCase(TargetServices& target, const SwitchTable& table, uint32_t n)
{
    const uint32_t word = table.first + 2 * n;
    const uint16_t value = target.read_word(word);
    return switch_paged(table.first, table.relative ? word + value : value);
}

std::optional<SwitchTable> SwitchTableAt(TargetServices& target, uint32_t at, const InstructionFacts& facts,
                                         uint32_t low, uint32_t high)
{
    // Only a jump or a call dispatches: every other instruction is passed
    // before a byte more of the code is read (the walks ask at each one).
    if (facts.name != "jmp" && facts.name != "jsr" && facts.name != "bsr")
        return std::nullopt;
    SwitchTable table;
    table.first = at + static_cast<uint32_t>(facts.length);
    uint32_t dispatch = at;
    if (target.read_byte(at) == 0x05 && target.read_byte(at + 1) == 0xFF) {  // jmp [d,pc]
        if (at == 0 || target.read_byte(at - 1) != 0x59)                    // lsld
            return std::nullopt;
        dispatch = at - 1;
    } else {
        const std::optional<uint32_t> callee = switch_call_target(target, at, facts);
        const SwitchRoutineRow* row = callee ? switch_routine_row(target, *callee) : nullptr;
        if (row == nullptr || !row->tableBehindCall)
            return std::nullopt;
        table.relative = true;
    }
    const std::optional<uint32_t> count = switch_count(target, dispatch);
    if (!count || *count == 0)
        return std::nullopt;
    table.count = *count;
    if (table.end() > high)
        return std::nullopt;
    for (uint32_t n = 0; n < table.count; ++n) {
        const uint32_t to = SwitchCase(target, table, n);
        if (to < low || to >= high)
            return std::nullopt;
    }
    return table;
}

bool IsSwitchRoutine(TargetServices& target, uint32_t address) { return switch_routine_row(target, address) != nullptr; }
