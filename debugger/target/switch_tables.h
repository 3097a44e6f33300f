// The switch tables the compiler lays out in a function's code. A dense run
// of n case values is dispatched in place: the value's distance from the
// run's first value is compared with n (`cmpb #n` or `cpd #n`, then `bhs`
// or `lbhs` away to the next run or the default; a byte switch whose run
// takes all 256 values compares nothing), then
//   lsld; jmp [d,pc]   and n words, the case addresses, or
//   a call of c_jptab  and n words, each the distance from itself to its
//                      case (position-independent code); the routine drops
//                      the call's return address and jumps to the case.
// The other switches jump to c_jtab or c_jltab with a table in the
// constants. Each of these routines goes to a case of the function that
// entered it, and nowhere else; the table's words are no code.
#pragma once

#include <cstdint>
#include <optional>

class TargetServices;
struct InstructionFacts;

struct SwitchTable {
    uint32_t first = 0;     // the address of its first word (paged as the dispatch)
    uint32_t count = 0;     // its words
    bool relative = false;  // each word the distance from itself to its case
    uint32_t end() const { return first + 2 * count; }
};

// The table behind the instruction at `at` when it dispatches a switch in
// place (`jmp [d,pc]`, or a call of c_jptab) and every case lies in the
// code [low, high) of its function; else nullopt.
std::optional<SwitchTable> SwitchTableAt(TargetServices& target, uint32_t at, const InstructionFacts& facts,
                                         uint32_t low, uint32_t high);
// The paged address of case n of the table.
uint32_t SwitchCase(TargetServices& target, const SwitchTable& table, uint32_t n);

// A run-time routine of the switch dispatch begins at the address (paged
// as a call or jump names it): a call of it does not return behind the
// call, a jump to it comes back into the function's cases.
bool IsSwitchRoutine(TargetServices& target, uint32_t address);
