// What the loader and the descriptions need of the target's calling
// convention (debugger/target/calling_convention.h holds the convention
// itself): the offset bias of arguments for functions that return their
// result through memory, the reclassing of a first argument that stays in
// its register, and the pointer qualifier texts.
#pragma once

#include <cstdint>
#include <string>

#include "debugger/target/calling_convention.h"

struct FunctionRecord;

// 2 for functions whose result is a double, long double, structure or
// union, which the caller passes the result's address for on the stack
// above the return address, before the arguments; else 0. The function's
// type word is its result's type.
uint32_t GetArgumentOffsetBias(uint32_t functionType);
// Reclasses the function's first argument of class 7 as 23 when the
// function's first instruction does not store it (PSHB or PSHD). Nothing
// else changes: the compiler's count of pushed bytes leaves out an argument
// it does not push, and the other arguments' offsets count from the entry
// stack pointer less the first argument's size either way.
void AdjustFirstArgOffset(FunctionRecord& function);
