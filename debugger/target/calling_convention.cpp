#include "debugger/target/calling_convention.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "debugger/target/indexed.h"
#include "debugger/target/target_services.h"

namespace {

uint32_t entry_frame_base = 0;

uint32_t stack_pointer(TargetServices& target) { return target.get_register(REG_S) & 0xFFFF; }

bool in_program_window(uint32_t cpu) { return cpu >= 0x8000 && cpu < 0xC000; }

}  // namespace

const char* GetResultRegisterName(uint32_t typeCode)
{
    return typeCode < 16 ? "reg. b" : typeCode < 32 ? "reg. d" : "reg. d,x";
}

uint32_t ReadResultRegisters(TargetServices& target, uint32_t widthCode)
{
    uint32_t d = target.get_register(REG_D) & 0xFFFF;
    if (widthCode < 32)
        return d;
    return (target.get_register(REG_X) & 0xFFFF) << 16 | d;
}

void WriteResultRegisters(TargetServices& target, uint32_t value, uint32_t widthCode)
{
    if (widthCode < 16 || widthCode == 75) {
        target.set_register_checked(REG_B, value & 0xFF);
    } else if (widthCode >= 32 && widthCode != 76 && widthCode != 77) {
        target.set_register_checked(REG_X, value >> 16);
        target.set_register_checked(REG_D, value & 0xFFFF);
    } else {
        target.set_register_checked(REG_D, value & 0xFFFF);
    }
}

uint32_t FirstArgumentPushedSize(uint32_t widthCode, bool wordFlag, uint32_t typeFlags)
{
    widthCode &= ~0x8000u;
    if (widthCode == 0)
        return 0;
    if (widthCode == 64)
        widthCode = (typeFlags & CC_FAR_FLAG) != 0 ? 32 : 16;
    if (widthCode >= 32)
        return 4;
    if (widthCode > 15 || wordFlag)
        return 2;
    return 1;
}

uint32_t GetCurrentStackPointer(TargetServices& target) { return stack_pointer(target); }

uint32_t ComputeArgumentFrameBase(TargetServices& target, uint32_t widthCode, bool wordFlag, uint32_t typeFlags)
{
    return (stack_pointer(target) - FirstArgumentPushedSize(widthCode, wordFlag, typeFlags)) & 0xFFFFFF;
}

uint32_t ComputeFunctionFrameBase(TargetServices& target, std::optional<uint32_t> localFrameSize, uint32_t widthCode,
                                  bool wordFlag, uint32_t typeFlags)
{
    uint32_t sp = stack_pointer(target);
    if (!localFrameSize)
        return sp;
    return (sp + *localFrameSize - FirstArgumentPushedSize(widthCode, wordFlag, typeFlags)) & 0xFFFFFF;
}

void SaveEntryFrameBase(TargetServices& target, uint32_t widthCode, bool wordFlag, uint32_t typeFlags)
{
    SetEntryFrameBase(ComputeArgumentFrameBase(target, widthCode, wordFlag, typeFlags));
}

void SetEntryFrameBase(uint32_t frameBase) { entry_frame_base = frameBase; }

uint32_t GetEntryFrameBase() { return entry_frame_base; }

uint32_t FrameVariableAddress(uint8_t storageClass, uint32_t value, uint32_t frameBase, bool pushed, uint8_t basicType)
{
    switch (storageClass) {
    case 1:   // static
    case 4:   // a register: its code
    case 6:   // external
    case 8:   // absolute
    case 12:  // enumeration constant
    case 14:  // argument in a static frame
    case 15:  // first argument, stored in a static frame
    case 16:  // local in a static frame
        return value;
    case 2:  // stack argument
    case 5:  // stack argument kept in a register
        return frameBase + value + 2;
    case 3:  // automatic
        return frameBase - value;
    case 7:  // first argument, stored at entry
        if (pushed)
            return frameBase + value;
        [[fallthrough]];
    case 23:  // first argument, kept in its register
        return basicType < 16 ? REG_B : REG_D;
    default:
        return frameBase;
    }
}

bool StoresFirstArgument(uint8_t firstOpcode) { return firstOpcode == OPCODE_PSHB || firstOpcode == OPCODE_PSHD; }

double TargetFloatToDouble(std::span<const uint8_t> image)
{
    const bool wide = image.size() >= 8;
    if (image.size() < 4 || (image[0] == 0 && image[1] == 0))
        return 0.0;
    uint64_t bits = 0;
    for (size_t i = 0; i < (wide ? 8u : 4u); ++i)
        bits = bits << 8 | image[i];
    const bool negative = wide ? (bits >> 63) != 0 : (bits >> 31) != 0;
    double magnitude;
    if (wide) {
        int exponent = static_cast<int>(bits >> 52 & 0x7FF);
        uint64_t mantissa = bits & 0xFFFFFFFFFFFFFull;
        if (exponent == 0x7FF)
            magnitude = mantissa == 0 ? INFINITY : NAN;
        else if (exponent == 0)
            magnitude = std::ldexp(static_cast<double>(mantissa), -1074);
        else
            magnitude = std::ldexp(static_cast<double>(mantissa | 1ull << 52), exponent - 1075);
    } else {
        int exponent = static_cast<int>(bits >> 23 & 0xFF);
        uint32_t mantissa = static_cast<uint32_t>(bits & 0x7FFFFF);
        if (exponent == 0xFF)
            magnitude = mantissa == 0 ? INFINITY : NAN;  // as the target's arithmetic makes them
        else if (exponent == 0)
            magnitude = std::ldexp(static_cast<double>(mantissa), -149);
        else
            magnitude = std::ldexp(static_cast<double>(mantissa | 1u << 23), exponent - 150);
    }
    return negative ? -magnitude : magnitude;
}

void DoubleToTargetFloat(double value, std::span<uint8_t> image)
{
    const bool wide = image.size() >= 8;
    const size_t n = wide ? 8 : image.size() >= 4 ? 4 : 0;
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = 0;
    if (n == 0 || value == 0.0 || std::isnan(value))
        return;
    const bool negative = std::signbit(value);
    double m = std::fabs(value);
    int e2 = 0;
    double fraction = std::isinf(m) ? 0.5 : std::frexp(m, &e2);  // m = fraction * 2^e2, fraction in [0.5, 1)
    if (std::isinf(m))
        e2 = 100000;
    uint64_t bits;
    if (wide) {
        long exponent = static_cast<long>(e2) + 1022;
        uint64_t mantissa = 0;
        if (exponent >= 0x7FF) {
            exponent = 0x7FF;  // beyond the range: infinity, never a NaN pattern
        } else if (exponent <= 0) {
            exponent = 0;
        } else {
            mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53)) & 0xFFFFFFFFFFFFFull;
        }
        bits = static_cast<uint64_t>(exponent) << 52 | mantissa;
        if (negative)
            bits |= 1ull << 63;
    } else {
        long exponent = static_cast<long>(e2) + 126;
        uint64_t mantissa = 0;
        if (exponent >= 0xFF) {
            exponent = 0xFF;  // beyond the range: infinity, never a NaN pattern
        } else if (exponent <= 0) {
            exponent = 0;
        } else {
            mantissa = static_cast<uint64_t>(std::ldexp(fraction, 24)) & 0x7FFFFF;  // truncated
        }
        bits = static_cast<uint64_t>(exponent) << 23 | mantissa;
        if (negative)
            bits |= 1ull << 31;
    }
    for (size_t i = 0; i < n; ++i)
        image[i] = static_cast<uint8_t>(bits >> (8 * (n - 1 - i)));
}

uint32_t GetPointerMask(uint32_t pointerWord) { return (pointerWord & CC_FAR_FLAG) != 0 ? 0xFFFFFFFF : 0xFFFF; }

uint32_t ReadTargetPointer(TargetServices& target, uint8_t storageClass, uint32_t address, uint32_t pointerWord)
{
    const bool far = (pointerWord & CC_FAR_FLAG) != 0;
    if (storageClass == 4 || storageClass == 7 || storageClass == 15) {
        if (!far)
            return ReadResultRegisters(target, 17);
        return (target.get_register(REG_A) & 0xFF) << 16 | (target.get_register(REG_X) & 0xFFFF);
    }
    uint32_t word = target.read_word(address);
    if (!far)
        return word;
    return static_cast<uint32_t>(target.read_byte(address + 2)) << 16 | word;
}

void WriteTargetPointer(TargetServices& target, uint8_t storageClass, uint32_t address, uint32_t value,
                        uint32_t pointerWord)
{
    const bool far = (pointerWord & CC_FAR_FLAG) != 0;
    if (storageClass == 4)
        return;
    if (storageClass == 7 || storageClass == 15) {
        if (!far) {
            target.set_register_checked(REG_D, value & 0xFFFF);
        } else {
            target.set_register_checked(REG_X, value & 0xFFFF);
            target.set_register_checked(REG_D, (value >> 16 & 0xFF) << 8);
        }
        return;
    }
    target.write_word(address, static_cast<uint16_t>(value));
    if (far) {
        target.write_byte(address + 2, static_cast<uint8_t>(value >> 16));
        target.write_byte(address + 3, 0);
    }
}

std::string PointerQualifier(uint32_t pointerWord) { return FormatPointerQualifier(pointerWord, false); }

std::string FormatPointerQualifier(uint32_t pointerWord, bool coloured)
{
    std::string text = coloured ? "\x01\x05" : "";
    text += (pointerWord & CC_FAR_FLAG) != 0 ? "@far " : "@near ";
    if (coloured)
        text += "\x01\x01";
    return text + "*";
}

namespace {

// The return address follows a near call: jsr extended or direct, bsr, or
// jsr indexed with its postbyte's offset bytes.
bool follows_call(TargetServices& target, uint32_t r)
{
    if (target.read_byte(r - 3) == 0x16 || target.read_byte(r - 2) == 0x17 || target.read_byte(r - 2) == 0x07)
        return true;
    for (uint32_t length = 2; length <= 4; ++length)
        if (target.read_byte(r - length) == 0x15 &&
            decode_postbyte(target.read_byte(r - length + 1)).extra_bytes == length - 2)
            return true;
    return false;
}

}  // namespace

std::vector<CallerFrame> WalkCallStack(TargetServices& target, CallStackProgram& program, uint32_t address, size_t limit)
{
    std::vector<CallerFrame> callers;
    // sp: the stack pointer where the function at a stands; `arguments`:
    // what a caller has pushed for the function it called.
    uint32_t sp = stack_pointer(target);
    uint32_t arguments = 0;
    uint32_t page = target.get_register(REG_PPAGE) & 0xFF;
    uint32_t a = address;
    constexpr int kForeignRoutines = 8;
    if (!program.is_source_boundary(a)) {
        // Stopped in code without debug information that C code called near
        // (a run-time routine): out through its frames to the C function
        // that called it, the first caller.
        for (int i = 0; i < kForeignRoutines && !program.is_source_boundary(a); ++i) {
            const std::optional<uint32_t> pushed = program.foreign_pushed_at(a);
            if (!pushed)
                return callers;
            const uint32_t at = (sp + *pushed) & 0xFFFF;
            const uint32_t back = target.read_word(at);
            a = in_program_window(back) ? page << 16 | back : back;
            sp = (at + 2) & 0xFFFF;
            if (!follows_call(target, a))
                return callers;
        }
        const std::optional<StackFunction> c = program.is_source_boundary(a) ? program.function_at(a) : std::nullopt;
        if (!c || limit == 0)
            return callers;
        // Only the caller's code tells what it had pushed at the call (its
        // arguments for the routine too): no frame is better than one
        // guessed from its entry record.
        const std::optional<uint32_t> pushed = program.pushed_at(a);
        if (!pushed)
            return callers;
        callers.push_back({a, (sp + *pushed - c->firstArgumentSize) & 0xFFFFFF, sp});
    }
    std::optional<StackFunction> f = program.function_at(a);
    while (f && callers.size() < std::min(limit, MAX_CALLER_FRAMES)) {
        // The return address lies above what the function has pushed where
        // it stands: its code tells, else its entry record does (past the
        // prologue the frame size and, in a caller, the arguments of the
        // call; at the first instruction, where the entry may lie too when
        // the prologue pushes nothing of its own, nothing).
        uint32_t depth;
        if (std::optional<uint32_t> d = program.pushed_at(a))
            depth = *d;
        else if (!callers.empty())
            depth = arguments + f->localFrameSize;
        else
            depth = a >= f->entryAddress && !(f->startAddress != 0 && a == f->startAddress) ? f->localFrameSize : 0;
        uint32_t top = (sp + depth) & 0xFFFF;
        uint32_t r;
        // An interrupt's frame: the condition codes (a word on the CPU12X),
        // B, A, X, Y and the interrupted code's PC.
        const uint32_t interrupt_frame = target.cpu12x_core() ? 10 : 9;
        if (f->interrupt) {
            r = target.read_word((top + interrupt_frame - 2) & 0xFFFF);
        } else if (f->far) {
            page = (a & 0xFFFF) >= 0xC000 ? 0 : target.read_byte(top);
            r = target.read_word((top + 1) & 0xFFFF);
        } else {
            r = target.read_word(top);
        }
        uint32_t caller = in_program_window(r) ? page << 16 | r : r;
        // The caller's stack pointer where the call returns to, above the
        // return frame.
        uint32_t caller_sp = (f->interrupt ? top + interrupt_frame : top + 2 + (f->far ? 1 : 0)) & 0xFFFF;
        // Code without debug information called near: its return address
        // lies above what it has pushed there.
        bool through = false;
        for (int i = 0; i < kForeignRoutines && !program.is_source_boundary(caller); ++i) {
            const std::optional<uint32_t> pushed =
                follows_call(target, caller) ? program.foreign_pushed_at(caller) : std::nullopt;
            if (!pushed)
                break;
            const uint32_t at = (caller_sp + *pushed) & 0xFFFF;
            const uint32_t back = target.read_word(at);
            caller = in_program_window(back) ? page << 16 | back : back;
            caller_sp = (at + 2) & 0xFFFF;
            through = true;
        }
        if (!program.is_source_boundary(caller) || (through && !follows_call(target, caller)))
            break;
        std::optional<StackFunction> c = program.function_at(caller);
        if (!c)
            break;
        // Its frame base as for the function at the PC; after code without
        // debug information only its own code tells the depth.
        sp = caller_sp;
        arguments = f->interrupt ? 0 : f->stackArgumentBytes;
        const std::optional<uint32_t> pushed = program.pushed_at(caller);
        if (through && !pushed)
            break;
        const uint32_t caller_depth = pushed.value_or(arguments + c->localFrameSize);
        uint32_t base = (sp + caller_depth - c->firstArgumentSize) & 0xFFFFFF;
        callers.push_back({caller, base, sp});
        a = caller;
        f = c;
    }
    return callers;
}
