// Helpers shared by the semantic routines of the simulator: register
// access by mode-byte code, condition codes of the arithmetic, stack.
#pragma once

#include <algorithm>

#include "debugger/target/cpu12_sim.h"
#include "debugger/target/indexed.h"

namespace simhelp {

using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;

constexpr u8 NZVC = CCR_N | CCR_Z | CCR_V | CCR_C;

// Register field codes of the mode byte.
enum : int { RA = 1, RB = 2, RCCR = 3, RD = 4, RX = 5, RY = 6, RS = 7, RMEM = 0xE };

inline void set_flags(SimContext& c, u8 clear, u8 set) { c.r.ccr = static_cast<u8>((c.r.ccr & ~clear) | set); }

inline u8 nz8(u8 v) { return static_cast<u8>((v & 0x80 ? CCR_N : 0) | (v == 0 ? CCR_Z : 0)); }
inline u8 nz16(u16 v) { return static_cast<u8>((v & 0x8000 ? CCR_N : 0) | (v == 0 ? CCR_Z : 0)); }
inline u8 nz32(u32 v) { return static_cast<u8>((v & 0x80000000u ? CCR_N : 0) | (v == 0 ? CCR_Z : 0)); }

inline bool wide_register(int code) { return code >= RD && code <= RS; }

inline u16 get_reg(SimContext& c, int code)
{
    switch (code) {
    case RA: return c.r.a;
    case RB: return c.r.b;
    case RCCR: return c.r.ccr;
    case RD: return c.r.d();
    case RX: return c.r.x;
    case RY: return c.r.y;
    case RS: return c.r.sp;
    default: return 0;
    }
}

// Writing the CCR never sets an X bit that is clear.
inline void set_ccr(SimContext& c, u8 value)
{
    if ((c.r.ccr & CCR_X) == 0)
        value &= static_cast<u8>(~CCR_X);
    c.r.ccr = value;
}

inline void set_reg(SimContext& c, int code, u16 value)
{
    switch (code) {
    case RA: c.r.a = static_cast<u8>(value); break;
    case RB: c.r.b = static_cast<u8>(value); break;
    case RCCR: set_ccr(c, static_cast<u8>(value)); break;
    case RD: c.r.set_d(value); break;
    case RX: c.r.x = value; break;
    case RY: c.r.y = value; break;
    case RS: c.r.sp = value; break;
    default: break;
    }
}

// Data accesses of the routines; each one is recorded for the wait states.
inline u8 read8(SimContext& c, u16 address)
{
    c.record(address);
    return c.bus->read8(address);
}
inline u16 read16(SimContext& c, u16 address)
{
    c.record(address);
    return c.bus->read16(address);
}
inline void write8(SimContext& c, u16 address, u8 value)
{
    c.record(address, true);
    c.bus->write8(address, value);
}
inline void write16(SimContext& c, u16 address, u16 value)
{
    c.record(address, true);
    c.bus->write16(address, value);
}

// The effective address of a decoded indexed operand; `end` is the address
// after the instruction (the base of the PC-relative forms). Applies the
// auto increment or decrement and reads the pointer of the indirect forms.
inline u16 indexed_address(SimContext& c, const IndexedOperand& op, u16 end)
{
    static constexpr u16 Cpu12Registers::*kIndex[3] = {&Cpu12Registers::x, &Cpu12Registers::y,
                                                        &Cpu12Registers::sp};
    u16 base = op.reg == 3 ? end : c.r.*kIndex[op.reg];
    if (op.plain_offset()) [[likely]]
        return static_cast<u16>(base + op.offset);
    switch (op.form) {
    case IndexedForm::Offset5:
    case IndexedForm::Offset9:
    case IndexedForm::Offset16:
        return static_cast<u16>(base + op.offset);
    case IndexedForm::AutoPre: {  // never on the PC
        u16 ea = static_cast<u16>(base + op.offset);
        c.r.*kIndex[op.reg] = ea;
        return ea;
    }
    case IndexedForm::AutoPost:
        c.r.*kIndex[op.reg] = static_cast<u16>(base + op.offset);
        return base;
    case IndexedForm::Accumulator:
        return static_cast<u16>(base + (op.accumulator == 0 ? c.r.a : op.accumulator == 1 ? c.r.b : c.r.d()));
    case IndexedForm::Indirect16:
        c.pointer = static_cast<u16>(base + op.offset);
        return read16(c, c.pointer);
    case IndexedForm::IndirectD:
        c.pointer = static_cast<u16>(base + c.r.d());
        return read16(c, c.pointer);
    }
    return base;
}

// Operand of an instruction: the immediate itself or the memory at the EA.
inline u8 operand8(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    return e.kind() == KIND_IMMEDIATE ? static_cast<u8>(operand) : read8(c, static_cast<u16>(operand));
}
inline u16 operand16(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    return e.kind() == KIND_IMMEDIATE ? static_cast<u16>(operand) : read16(c, static_cast<u16>(operand));
}

inline void push8(SimContext& c, u8 v)
{
    c.r.sp = static_cast<u16>(c.r.sp - 1);
    write8(c, c.r.sp, v);
}
inline void push16(SimContext& c, u16 v)
{
    c.r.sp = static_cast<u16>(c.r.sp - 2);
    write16(c, c.r.sp, v);
}
inline u8 pull8(SimContext& c)
{
    u8 v = read8(c, c.r.sp);
    c.r.sp = static_cast<u16>(c.r.sp + 1);
    return v;
}
inline u16 pull16(SimContext& c)
{
    u16 v = read16(c, c.r.sp);
    c.r.sp = static_cast<u16>(c.r.sp + 2);
    return v;
}

// Arithmetic with the condition codes of the CPU12.
inline u8 add8(SimContext& c, u8 a, u8 b, int carry)
{
    unsigned r = a + b + carry;
    u8 res = static_cast<u8>(r);
    u8 flags = nz8(res);
    if ((a ^ res) & (b ^ res) & 0x80) flags |= CCR_V;
    if (r > 0xFF) flags |= CCR_C;
    if ((a ^ b ^ res) & 0x10) flags |= CCR_H;
    set_flags(c, NZVC | CCR_H, flags);
    return res;
}
inline u16 add16(SimContext& c, u16 a, u16 b)
{
    u32 r = static_cast<u32>(a) + b;
    u16 res = static_cast<u16>(r);
    u8 flags = nz16(res);
    if ((a ^ res) & (b ^ res) & 0x8000) flags |= CCR_V;
    if (r > 0xFFFF) flags |= CCR_C;
    set_flags(c, NZVC, flags);
    return res;
}
inline u8 sub8(SimContext& c, u8 a, u8 b, int borrow)
{
    u8 res = static_cast<u8>(a - b - borrow);
    u8 flags = nz8(res);
    if ((a ^ b) & (a ^ res) & 0x80) flags |= CCR_V;
    if (b + borrow > a) flags |= CCR_C;
    set_flags(c, NZVC, flags);
    return res;
}
inline u16 sub16(SimContext& c, u16 a, u16 b)
{
    u16 res = static_cast<u16>(a - b);
    u8 flags = nz16(res);
    if ((a ^ b) & (a ^ res) & 0x8000) flags |= CCR_V;
    if (b > a) flags |= CCR_C;
    set_flags(c, NZVC, flags);
    return res;
}

inline void logic_flags8(SimContext& c, u8 v) { set_flags(c, CCR_N | CCR_Z | CCR_V, nz8(v)); }
inline void logic_flags16(SimContext& c, u16 v) { set_flags(c, CCR_N | CCR_Z | CCR_V, nz16(v)); }

// Read-modify-write on a register or a memory byte (and d for the shifts).
template <typename Op8, typename Op16>
inline void modify(SimContext& c, const OpcodeEntry& e, u32 operand, Op8 op8, Op16 op16)
{
    int reg = e.reg();
    if (reg == RMEM) {
        u16 ea = static_cast<u16>(operand);
        write8(c, ea, op8(read8(c, ea)));
    } else if (reg == RD) {
        c.r.set_d(op16(c.r.d()));
    } else {
        set_reg(c, reg, op8(static_cast<u8>(get_reg(c, reg))));
    }
}

// Shift and rotate results: N and Z from the result, V = N xor C.
inline u8 shift_flags(u8 nz, bool carry)
{
    u8 flags = static_cast<u8>(nz | (carry ? CCR_C : 0));
    if (((flags & CCR_N) != 0) != carry) flags |= CCR_V;
    return flags;
}

inline bool branch_condition(u8 ccr, int code)
{
    bool c = ccr & CCR_C, v = ccr & CCR_V, z = ccr & CCR_Z, n = ccr & CCR_N;
    switch (code & 0x0F) {
    case 0x0: return true;
    case 0x1: return false;
    case 0x2: return !(c || z);
    case 0x3: return c || z;
    case 0x4: return !c;
    case 0x5: return c;
    case 0x6: return !z;
    case 0x7: return z;
    case 0x8: return !v;
    case 0x9: return v;
    case 0xA: return !n;
    case 0xB: return n;
    case 0xC: return n == v;
    case 0xD: return n != v;
    case 0xE: return !z && n == v;
    default: return z || n != v;
    }
}

// The interrupt frame: return address, Y, X, A, B and the condition codes.
// The CPU12X stacks its whole condition-code word (the interrupt level in
// the high byte, at the lower address), a frame of 10 bytes instead of 9.
inline void stack_all(SimContext& c)
{
    push16(c, c.r.pc);
    push16(c, c.r.y);
    push16(c, c.r.x);
    push8(c, c.r.a);
    push8(c, c.r.b);
    push8(c, c.r.ccr);
    if (c.cpu12x)
        push8(c, c.ccr_high);
}

inline void take_vector(SimContext& c, u16 vector)
{
    c.r.ccr |= CCR_I;
    c.r.pc = read16(c, vector);
}

// Transfer postbyte codes to registers: 0 a, 1 b, 2 ccr, 3 tmp3, 4 d, 5 x, 6 y, 7 s.
inline bool transfer_wide(int code) { return code >= 3; }
inline u16 transfer_get(SimContext& c, int code)
{
    static constexpr int kReg[8] = {RA, RB, RCCR, 0, RD, RX, RY, RS};
    if (code == 3) return c.tmp3;
    return get_reg(c, kReg[code]);
}
inline void transfer_set(SimContext& c, int code, u16 value)
{
    static constexpr int kReg[8] = {RA, RB, RCCR, 0, RD, RX, RY, RS};
    if (code == 3) {
        c.tmp3 = static_cast<u8>(value);
        return;
    }
    set_reg(c, kReg[code], value);
}

}  // namespace simhelp
