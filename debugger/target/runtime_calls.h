// The run-time routines whose call does not come back as a plain call does:
// some leave bytes on the stack for the caller (a double pushed for a
// call), some remove the arguments the caller pushed above their return
// address, some take data that follows the call in the code and return
// behind it. Run control waits for such a call to come back where and at
// the stack depth the routine returns with; the walk of a function's stack
// depths counts what the call leaves.
#pragma once

#include <cstdint>
#include <optional>

class TargetServices;

struct RuntimeCallEffect {
    int32_t stackLeft = 0;     // bytes the call leaves pushed (negative: removes)
    uint32_t inlineBytes = 0;  // bytes of data behind the call instruction
};

// The effect of a call of the routine that begins at the address (paged as
// a call names it); nullopt for every other code.
std::optional<RuntimeCallEffect> RuntimeCallEffectAt(TargetServices& target, uint32_t address);
