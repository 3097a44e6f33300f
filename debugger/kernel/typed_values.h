// Typed target values: how a C object of a basic type and storage class
// lies in the target (big-endian, bit-fields and single bits, the target's
// floats, objects held in CPU registers), read into a value slot and
// written back from one.
#pragma once

#include <cstdint>

#include "debugger/kernel/value_block.h"

// Fills the slot from the object at the address (a paged address, or the
// register or constant of the register and constant classes). A pointer
// type is passed as basic type 64 with its level word.
void ReadTypedValue(ValueSlot& slot, uint32_t address, const TypeDescriptor& descriptor, uint8_t storageClass,
                    uint8_t basicType, uint32_t pointerWord = 0);
// The value an object of the basic type holds once the slot is stored
// into it (an integer cut to its width, a float rounded to its image),
// as ReadTypedValue would read it back; other types keep the slot.
ValueSlot StoredTypedValue(const ValueSlot& slot, uint8_t basicType);
// Stores the slot into the object; pointer types are written as basic 64.
// False when the target did not take every byte written.
bool WriteTypedValue(const ValueSlot& slot, uint32_t address, uint32_t type, uint8_t storageClass,
                     const TypeDescriptor& descriptor);
// A pointer as the debugger names its object: a far pointer's value (see
// AddressOfFarPointer) read from the object at the address, or from the
// registers of a register class.
uint32_t ReadProgramPointer(uint8_t storageClass, uint32_t address, uint32_t pointerWord);
// The basic type a value of the type is read and written as: 64 for any
// type with a leading level, else its basic code.
uint8_t AccessTypeOf(uint32_t type);
