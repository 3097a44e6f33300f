/*
 * Moves values between a host value slot and an object in target memory or CPU registers. Reading
 * and writing both branch on the basic type, then on the storage class, which decides between the
 * result registers and the address. Integers pass through read_unit and write_unit as raw units
 * that the callers cut, sign-extend or merge; floats pass as big-endian images, and pointers are
 * converted to and from the debugger's own address form. A write reports success by comparing the
 * target's count of failed writes before and after.
 */
#include "debugger/kernel/typed_values.h"

#include <cfloat>
#include <cmath>

#include "debugger/kernel/global_addresses.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/type_table.h"
#include "debugger/target/calling_convention.h"

namespace {

// The value rounded to a float's precision; a value beyond a float's range
// (whose conversion C++ leaves undefined) is kept as it is: its image is
// the largest float, or infinity from 2^128 on.
double rounded_to_float(double value)
{
    return std::fabs(value) <= FLT_MAX ? static_cast<double>(static_cast<float>(value)) : value;
}

// Width codes of the register access.
constexpr uint32_t WIDTH_BYTE = 10;
// The width codes have the same numbers as the basic types unsigned char, unsigned short, unsigned
// int and unsigned long. Word and int are both 2 bytes here but keep separate codes.
constexpr uint32_t WIDTH_WORD = 17;
constexpr uint32_t WIDTH_INT = 26;
constexpr uint32_t WIDTH_LONG = 33;

bool integer_register_class(uint8_t c)
{
    switch (c) {
    case 4: case 7: case 15: case 20: case 21: case 22: case 23: case 24:
        return true;
    default:
        return false;
    }
}

bool float_register_class(uint8_t c) { return c == 5 || integer_register_class(c); }

// The class a pointer in registers is read and written by: as a first
// argument that its function has not stored (D, or X and the page in A for
// a far one); a register variable (4) keeps its own class.
uint8_t pointer_register_class(uint8_t c) { return c != 4 && integer_register_class(c) ? 7 : c; }

// The bit-field word: width in bits 0-7, offset in bits 8-15.
uint32_t field_word(const TypeDescriptor& d) { return d.words.empty() ? 0 : d.words[0]; }
// A shift by 32 is undefined in C++, so widths from 32 up get the full mask directly. Width 5
// gives 0x1F.
uint32_t field_mask(uint32_t word)
{
    uint32_t width = word & 0xFF;
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}
uint32_t field_offset(uint32_t word) { return (word >> 8) & 0xFF; }
// With word 0x0305 (width 5, offset 3) a unit of 0xA8 gives 0xA8 >> 3 = 21, and 21 & 0x1F = 21.
// The field is not sign-extended.
uint32_t extract_field(uint32_t unit, uint32_t word)
{
    uint32_t offset = field_offset(word);
    return offset >= 32 ? 0 : (unit >> offset) & field_mask(word);
}
// Replaces one field and keeps the bits around it. With word 0x0305, old 0xFF and value 2 the
// result is 0x10 | 0x07 = 0x17; a value too wide for the field loses its upper bits.
uint32_t merge_field(uint32_t old, uint32_t value, uint32_t word)
{
    uint32_t offset = field_offset(word);
    // Such an offset lies outside the unit and the shift would be undefined, so the unit goes back
    // unchanged; extract_field answers 0 for it.
    if (offset >= 32)
        return old;
    uint32_t mask = field_mask(word);
    return ((value & mask) << offset) | (old & ~(mask << offset));
}

// The result may carry bits above the requested width, so callers mask it or cast it to the narrow
// type.
uint32_t read_unit(uint32_t address, uint8_t storageClass, uint32_t width, int bytes)
{
    if (integer_register_class(storageClass))
        return ReadResultRegisters(KernelTarget(), width);
    // For this class the address field is itself the value, so target memory is not read.
    if (storageClass == 12)
        return address;
    switch (bytes) {
    case 1: return ReadTargetByte(address);
    case 2: return ReadTargetWordUnsigned(address);
    default: return ReadTargetLong(address);
    }
}

void write_unit(uint32_t address, uint8_t storageClass, uint32_t width, int bytes, uint32_t value)
{
    if (integer_register_class(storageClass)) {
        WriteResultRegisters(KernelTarget(), value, width);
        return;
    }
    switch (bytes) {
    case 1: WriteTargetByte(address, static_cast<uint8_t>(value)); break;
    case 2: WriteTargetWord(address, static_cast<uint16_t>(value)); break;
    default: WriteTargetLong(address, value); break;
    }
}

}  // namespace

bool IsRegisterClass(uint8_t storageClass) { return integer_register_class(storageClass); }

// A leading pointer level alone gives 64. A type led by an array or function level yields its
// innermost basic code, so callers must take arrays aside before they read, as print_members does.
uint8_t AccessTypeOf(uint32_t type)
{
    return DerivationLevel(type, 0) == LEVEL_POINTER ? static_cast<uint8_t>(TYPE_POINTER) : BasicTypeOf(type);
}

void ReadTypedValue(ValueSlot& slot, uint32_t address, const TypeDescriptor& descriptor, uint8_t storageClass,
                    uint8_t basicType, uint32_t pointerWord)
{
    // Clears both members first, so a type without a case below leaves zeros and not the previous
    // value.
    slot = ValueSlot{};
    switch (basicType) {
    case TYPE_BOOL: {
        uint32_t byte = storageClass == 5 || integer_register_class(storageClass)
                            ? ReadResultRegisters(KernelTarget(), WIDTH_BYTE) & 0xFF
                            : ReadTargetByte(address);
        // For the classes listed first the whole byte is the value. For the others the low three
        // bits of the field word choose one bit: byte 0x20 with word 5 gives 1, and without a
        // descriptor word bit 0 is taken.
        switch (storageClass) {
        case 4: case 5: case 7: case 15: case 22: case 23: case 24:
            slot.integer = static_cast<int8_t>(byte);
            break;
        default:
            slot.integer = (byte >> (field_word(descriptor) & 7)) & 1;
            break;
        }
        return;
    }
    case TYPE_SCHAR:
    case TYPE_CHAR:
    case TYPE_CHAR_ENUM:
        // The cast drops everything above the byte and extends its sign, so 0xFF becomes -1; the
        // unsigned types below mask instead and get 255.
        slot.integer = static_cast<int8_t>(read_unit(address, storageClass, WIDTH_BYTE, 1));
        return;
    case TYPE_CHAR_BITFIELD:
        // The mask comes before the extraction so that register bits above the unit cannot slip
        // into a field that reaches past its end.
        slot.integer = static_cast<int32_t>(
            extract_field(read_unit(address, storageClass, WIDTH_BYTE, 1) & 0xFF, field_word(descriptor)));
        return;
    case TYPE_UCHAR:
        slot.integer = static_cast<int32_t>(read_unit(address, storageClass, WIDTH_BYTE, 1) & 0xFF);
        return;
    case TYPE_SHORT:
    // The two _Fract types, 44 here and 45 among the longs, are kept as raw integers; print_one
    // scales them to fractions.
    case 44:
    case TYPE_SHORT_ENUM:
        slot.integer = static_cast<int16_t>(read_unit(address, storageClass, WIDTH_WORD, 2));
        return;
    case TYPE_SHORT_BITFIELD:
        slot.integer = static_cast<int32_t>(
            extract_field(read_unit(address, storageClass, WIDTH_WORD, 2) & 0xFFFF, field_word(descriptor)));
        return;
    case TYPE_USHORT:
        slot.integer = static_cast<int32_t>(read_unit(address, storageClass, WIDTH_WORD, 2) & 0xFFFF);
        return;
    case TYPE_INT:
    case TYPE_INT_ENUM:
        slot.integer = static_cast<int16_t>(read_unit(address, storageClass, WIDTH_INT, 2));
        return;
    case TYPE_BITFIELD:
        slot.integer = static_cast<int32_t>(
            extract_field(read_unit(address, storageClass, WIDTH_INT, 2) & 0xFFFF, field_word(descriptor)));
        return;
    case TYPE_UINT:
        slot.integer = static_cast<int32_t>(read_unit(address, storageClass, WIDTH_INT, 2) & 0xFFFF);
        return;
    case TYPE_LONG:
    case TYPE_ULONG:
    case 45:
    case TYPE_LONG_ENUM:
        // An unsigned long from 2^31 up sits in the slot as a negative number with the same 32
        // bits. IntegerSlotAsDouble or an unsigned pattern brings back its value.
        slot.integer = static_cast<int32_t>(read_unit(address, storageClass, WIDTH_LONG, 4));
        return;
    case TYPE_LONG_BITFIELD:
        slot.integer =
            static_cast<int32_t>(extract_field(read_unit(address, storageClass, WIDTH_LONG, 4), field_word(descriptor)));
        return;
    case TYPE_FLOAT: {
        uint8_t image[4];
        if (float_register_class(storageClass)) {
            // The registers' highest byte goes first, so the image has the same big-endian order
            // as one read from memory.
            uint32_t bits = ReadResultRegisters(KernelTarget(), WIDTH_LONG);
            for (int i = 0; i < 4; ++i)
                image[i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
        } else {
            ReadTargetBlock(image, address);
        }
        slot.real = static_cast<double>(static_cast<float>(TargetFloatToDouble(image)));
        return;
    }
    case TYPE_DOUBLE:
    case TYPE_LONG_DOUBLE: {
        uint8_t image[8];
        if (float_register_class(storageClass)) {
            for (int half = 0; half < 2; ++half) {
                uint32_t bits = ReadResultRegisters(KernelTarget(), WIDTH_LONG);
                for (int i = 0; i < 4; ++i)
                    image[4 * half + i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
            }
        } else {
            ReadTargetBlock(image, address);
        }
        slot.real = TargetFloatToDouble(image);
        return;
    }
    case TYPE_POINTER:
        // The slot gets the address after AddressOfPointer, not the raw pointer bits, so it can be
        // used directly for further target reads.
        slot.integer = static_cast<int32_t>(ReadProgramPointer(storageClass, address, pointerWord));
        return;
    default:
        return;
    }
}

namespace {

// Takes the full type word, unlike ReadTypedValue, because the pointer case has to find its level
// word from it.
void write_typed_value(const ValueSlot& slot, uint32_t address, uint32_t type, uint8_t storageClass,
                       const TypeDescriptor& descriptor)
{
    const uint8_t basic = AccessTypeOf(type);
    const uint32_t v = static_cast<uint32_t>(slot.integer);
    const uint32_t word = field_word(descriptor);
    switch (basic) {
    case TYPE_BOOL: {
        // The byte is read first and written back with one bit changed: with word 3, an old byte
        // of 0x41 becomes 0x49 when the bit is set.
        uint32_t bit = 1u << (word & 7);
        uint32_t old = integer_register_class(storageClass) ? ReadResultRegisters(KernelTarget(), WIDTH_BYTE) & 0xFF
                                                            : ReadTargetByte(address);
        write_unit(address, storageClass, WIDTH_BYTE, 1, (v & 1) != 0 ? old | bit : old & ~bit);
        return;
    }
    case TYPE_SCHAR:
    case TYPE_CHAR:
    case TYPE_UCHAR:
    case TYPE_CHAR_ENUM:
        write_unit(address, storageClass, WIDTH_BYTE, 1, v & 0xFF);
        return;
    case TYPE_CHAR_BITFIELD:
        // The old unit must be read before the write, since neighbouring fields share it and would
        // otherwise be lost.
        write_unit(address, storageClass, WIDTH_BYTE, 1,
                   merge_field(read_unit(address, storageClass, WIDTH_BYTE, 1) & 0xFF, v, word));
        return;
    case TYPE_SHORT:
    case TYPE_USHORT:
    case TYPE_SHORT_ENUM:
        write_unit(address, storageClass, WIDTH_WORD, 2, v & 0xFFFF);
        return;
    case TYPE_SHORT_BITFIELD:
        write_unit(address, storageClass, WIDTH_WORD, 2,
                   merge_field(read_unit(address, storageClass, WIDTH_WORD, 2) & 0xFFFF, v, word));
        return;
    case TYPE_INT:
    case TYPE_UINT:
    case TYPE_INT_ENUM:
        write_unit(address, storageClass, WIDTH_INT, 2, v & 0xFFFF);
        return;
    case TYPE_BITFIELD:
        write_unit(address, storageClass, WIDTH_INT, 2,
                   merge_field(read_unit(address, storageClass, WIDTH_INT, 2) & 0xFFFF, v, word));
        return;
    case TYPE_LONG:
    case TYPE_ULONG:
    case TYPE_LONG_ENUM:
        write_unit(address, storageClass, WIDTH_LONG, 4, v);
        return;
    case TYPE_LONG_BITFIELD:
        write_unit(address, storageClass, WIDTH_LONG, 4, merge_field(read_unit(address, storageClass, WIDTH_LONG, 4), v, word));
        return;
    case TYPE_FLOAT: {
        uint8_t image[4];
        // Rounding to float comes first, so the image is made from the same number
        // StoredTypedValue uses.
        DoubleToTargetFloat(rounded_to_float(slot.real), image);
        if (float_register_class(storageClass)) {
            // The first byte is widened before its shift because a byte of 0x80 or more moved up
            // 24 places would overflow a signed int. The other shifts stay within an int.
            uint32_t bits = static_cast<uint32_t>(image[0]) << 24 | image[1] << 16 | image[2] << 8 | image[3];
            WriteResultRegisters(KernelTarget(), bits, WIDTH_LONG);
        } else {
            WriteTargetBlock(address, image);
        }
        return;
    }
    case TYPE_DOUBLE:
    case TYPE_LONG_DOUBLE: {
        uint8_t image[8];
        DoubleToTargetFloat(slot.real, image);
        WriteTargetBlock(address, image);
        return;
    }
    case TYPE_POINTER: {
        size_t i = LevelWordIndex(type);
        // Without a level word the far flag counts as clear, so the pointer is handled as a near
        // one.
        uint32_t pointer_word = i < descriptor.words.size() ? descriptor.words[i] : 0;
        // The counterpart of AddressOfPointer in ReadProgramPointer: the debugger's address must
        // become a target pointer again before it is stored.
        const uint32_t value = PointerOfAddress(v, pointer_word);
        WriteTargetPointer(KernelTarget(), pointer_register_class(storageClass), address, value, pointer_word);
        return;
    }
    default:
        return;
    }
}

}  // namespace

uint32_t ReadProgramPointer(uint8_t storageClass, uint32_t address, uint32_t pointerWord)
{
    const uint32_t value = ReadTargetPointer(KernelTarget(), pointer_register_class(storageClass), address, pointerWord);
    return AddressOfPointer(value, pointerWord);
}

// Computes without touching the target. 200 stored as signed char becomes -56, and 300 stored as
// unsigned char becomes 44. Bit-fields keep the slot as it is, since their width is in a
// descriptor that is not passed in.
ValueSlot StoredTypedValue(const ValueSlot& slot, uint8_t basicType)
{
    ValueSlot stored = slot;
    switch (basicType) {
    case TYPE_SCHAR:
    case TYPE_CHAR:
    case TYPE_CHAR_ENUM: stored.integer = static_cast<int8_t>(slot.integer & 0xFF); break;
    case TYPE_UCHAR: stored.integer = slot.integer & 0xFF; break;
    case TYPE_SHORT:
    case TYPE_SHORT_ENUM:
    case TYPE_INT:
    case TYPE_INT_ENUM: stored.integer = static_cast<int16_t>(slot.integer & 0xFFFF); break;
    case TYPE_USHORT:
    case TYPE_UINT: stored.integer = slot.integer & 0xFFFF; break;
    case TYPE_FLOAT: {
        uint8_t image[4];
        // Going to the target's image and back applies the same conversions as a write followed by
        // a read.
        DoubleToTargetFloat(rounded_to_float(slot.real), image);
        stored.real = static_cast<double>(static_cast<float>(TargetFloatToDouble(image)));
        break;
    }
    default: break;
    }
    return stored;
}

bool WriteTypedValue(const ValueSlot& slot, uint32_t address, uint32_t type, uint8_t storageClass,
                     const TypeDescriptor& descriptor)
{
    // The count must be taken before the write, as write_typed_value returns nothing. True
    // therefore means that no write failed, not that something was written: a structure type
    // writes nothing and still gives true.
    const uint32_t failed = FailedTargetWrites();
    write_typed_value(slot, address, type, storageClass, descriptor);
    return FailedTargetWrites() == failed;
}
