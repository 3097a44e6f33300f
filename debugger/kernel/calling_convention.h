// What the loader and the descriptions need of the target's calling
// convention: the offset bias of arguments for functions that return their
// result through memory, the reclassing of a first argument that stays in
// its register, and the pointer qualifier texts.
#pragma once

#include <cstdint>
#include <string>

struct FunctionRecord;

// 4 for functions whose result is a double, long double, structure or
// union (the result's address comes first), else 0.
uint32_t GetArgumentOffsetBias(uint32_t functionType);
// Reclasses the function's first argument of class 7 as 23 when the
// function's first instruction does not push it (PSHB or PSHD), taking its
// size from the entry node's frame size and from the other arguments'
// offsets.
void AdjustFirstArgOffset(FunctionRecord& function);
// "@far " or "@near " by the far flag of the pointer word, then "*".
std::string PointerQualifier(uint32_t pointerWord);
