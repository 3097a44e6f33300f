/*
 * Works out where a function's arguments lie, from its result's type word and from the first byte
 * of its code. The second routine reads the target and changes the record in place, so the code
 * must be loaded and the function's variables and start node filled in beforehand.
 */
#include "debugger/kernel/calling_convention.h"

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/type_table.h"

uint32_t GetArgumentOffsetBias(uint32_t functionType)
{
    // A result that is a pointer (or an array or function level) comes back
    // in registers.
    if (DerivationLevel(functionType, 0) != LEVEL_NONE)
        return 0;
    switch (BasicTypeOf(functionType)) {
    case TYPE_DOUBLE:
    case TYPE_LONG_DOUBLE:
    case TYPE_STRUCT:
    case TYPE_UNION:
        return 2;
    default:
        return 0;
    }
}

void AdjustFirstArgOffset(FunctionRecord& function)
{
    VariableRecord* first = nullptr;
    // Arguments precede `locals`, so the walk ends there; a function without an argument of this
    // class keeps its record unchanged.
    for (VariableRecord* v = function.variables; v != nullptr && v != function.locals && v != function.variablesEnd; ++v)
        if (v->storageClass == SC_FIRSTARG) {
            first = v;
            break;
        }
    if (first == nullptr || function.startNode == nullptr)
        return;
    if (!StoresFirstArgument(ReadTargetByte(function.startNode->address)))
        first->storageClass = SC_FIRSTREG;
}
