// Location records (.dstore) of the variables whose home is out of date in
// optimised code. A local lives in its frame slot, but the rules may take a
// store to it away (the value stays in a register, or is stored a line
// later) or take the whole frame away; a register argument that the
// prologue does not save lives in its registers only until they are used
// for something else. A debugger that read the slot or the register there
// would show a stale value, or another variable's. The records say where:
//
//   .dstore "n.w.s"   from here the frame slot at OFST+n (w = 1 or 2 bytes;
//                     n is negative for a local) holds its variable again
//   .dstore "n.w.-"   from here it does not
//   .dstore "0.0.d"   from here D holds the register argument (B a char)
//   .dstore "0.0.-"   from here it does not
//   .dstore "0.4.x"   from here X holds the high word of a long one
//   .dstore "0.4.-"   from here it does not
//
// At a function's start every slot holds its variable and the argument is
// in its registers; a record stands where that changes, in code order, so
// the state at an instruction is the last record at or before it.
#pragma once

#include <utility>
#include <vector>

struct AsmLine;

// What the records are made from, per function of the block as read.
struct FunctionHomes {
    int pushes = -1;                         // what the prologue pushes before .dentry (-1 unknown)
    std::vector<std::pair<int, int>> slots;  // the frame slots the code names: offset from OFST, width
};

// The functions of the block before the rules run; starts a new block.
std::vector<FunctionHomes> read_function_homes();

// After the rules: writes the records of each function of the block.
void write_location_records(const std::vector<FunctionHomes>& before);

// The list operations tell: a line is deleted (a store to a slot that goes
// leaves its slot out of date from the line after it), a line leaves its
// place (what was out of date from it is so from the line after it).
void note_deleted_line(const AsmLine* line);
void note_unlinked_line(const AsmLine* line);
