// What a call may reach before it returns: the program's call graph, read
// from its code (the linked file keeps no call records). Each C function's
// instructions are decoded from its start to its end: a call or jump to an
// address is an edge to the function there, a call or jump through a
// register or memory may reach every C function, and a function with an
// `rti` is an interrupt function. A switch's dispatch goes to the
// function's own cases (switch_tables.h of the target): the table behind
// it is skipped, and a jump to c_jtab or c_jltab is no edge. Code without debug information (the
// run-time library) is followed from where a call enters it, along its
// branches, calls and jumps, to the C functions it calls (printf's
// putchar); a call or jump through an address there may reach the code
// whose address the program takes (an operand that is no call's or jump's
// target, a word of its constants or data; not the vectors), and code it
// cannot follow may reach every C function. Run control asks it which of
// the user's breakpoints the chip's comparators must hold while a call or
// the rest of a function runs at full speed.
#pragma once

#include <cstdint>

struct FunctionRecord;

// True when code that runs from `from` (the target of a call, or an
// address in the function a finish leaves) may reach `address` before it
// returns: the address lies in a C function the calls lead to from the
// function or code of `from` (its own included), in an interrupt
// function, or in code without debug information. The code is read from
// the target at the first question after a load (the target is stopped),
// code without debug information when a question first leads into it.
bool CodeMayReach(uint32_t from, uint32_t address);

// True when the function's code returns with `rti`: an interrupt function,
// whose frame above its return address is the interrupted code's registers.
bool IsInterruptFunction(const FunctionRecord& function);

// Forgets the graph of the program whose tables are freed.
void ForgetCallGraph();
