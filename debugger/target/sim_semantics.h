// Semantic routines of the instruction simulator, one per group of
// instructions: what the group does to the registers, memory and condition
// codes. The opcode table names them in its routine column; they are inline
// so that the engine's handler of each opcode can inline its routine.
#pragma once

#include <algorithm>

#include "debugger/target/cpu12_sim.h"
#include "debugger/target/cpu12x_rows.h"
#include "debugger/target/indexed.h"
#include "debugger/target/sim_helpers.h"

namespace semantics {

using namespace simhelp;

// Loads, stores, address arithmetic.

inline void sim_load(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    // The register code chooses the width: D, X, Y and SP read a word, A and B a byte. operand16
    // and operand8 hand back an immediate as it stands and otherwise read memory at the operand
    // address. N and Z follow the loaded value, V is cleared and C is left alone.
    int reg = e.reg();
    if (wide_register(reg)) {
        u16 v = operand16(c, e, operand);
        set_reg(c, reg, v);
        logic_flags16(c, v);
    } else {
        u8 v = operand8(c, e, operand);
        set_reg(c, reg, v);
        logic_flags8(c, v);
    }
}

// The operand is the effective address, already computed by the caller. The flags come from the
// stored value, with V cleared and C kept. A byte store casts the value first, so that nz8 tests
// bit 7 of what was written.
inline void sim_store(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    int reg = e.reg();
    u16 v = get_reg(c, reg);
    if (wide_register(reg)) {
        write16(c, static_cast<u16>(operand), v);
        logic_flags16(c, v);
    } else {
        write8(c, static_cast<u16>(operand), static_cast<u8>(v));
        logic_flags8(c, static_cast<u8>(v));
    }
}

// Loads the effective address itself, without a memory access. No condition code changes, so
// address arithmetic can stand between a compare and its branch.
inline void sim_lea(SimContext& c, const OpcodeEntry& e, u32 operand) { set_reg(c, e.reg(), static_cast<u16>(operand)); }

// The memory form writes zero without reading the location first. Unlike a load of zero, this also
// clears C.
inline void sim_clr(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    if (e.reg() == RMEM)
        write8(c, static_cast<u16>(operand), 0);
    else
        set_reg(c, e.reg(), 0);
    set_flags(c, NZVC, CCR_Z);
}

// The same flags as a subtraction of zero: N and Z from the value, V and C cleared. A test
// therefore destroys a carry that a plain load would keep.
inline void sim_tst(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    u8 v = e.reg() == RMEM ? read8(c, static_cast<u16>(operand)) : static_cast<u8>(get_reg(c, e.reg()));
    set_flags(c, NZVC, nz8(v));
}

// Increments, decrements, negation, complement.

inline void sim_inc(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    // modify picks the memory byte or the register and stores what the byte lambda returns. The
    // second lambda would hand D back unchanged and leave the flags alone.
    modify(c, e, operand, [&](u8 v) {
        u8 r = static_cast<u8>(v + 1);
        // The signed overflow of an increment has a single case, 0x7F + 1 = 0x80. C is not in the
        // clear mask, so a loop counter can be stepped in the middle of a multi-byte addition
        // without losing its carry.
        set_flags(c, CCR_N | CCR_Z | CCR_V, static_cast<u8>(nz8(r) | (r == 0x80 ? CCR_V : 0)));
        return r;
    }, [](u16 v) { return v; });
}

inline void sim_dec(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    modify(c, e, operand, [&](u8 v) {
        u8 r = static_cast<u8>(v - 1);
        // The mirror case of sim_inc: the only signed overflow is 0x80 - 1 = 0x7F. C is kept here
        // too.
        set_flags(c, CCR_N | CCR_Z | CCR_V, static_cast<u8>(nz8(r) | (r == 0x7F ? CCR_V : 0)));
        return r;
    }, [](u16 v) { return v; });
}

// The word increment touches Z alone; N, V and C stay as they were. 0xFFFF wraps to 0 and sets Z.
inline void sim_inc16(SimContext& c, const OpcodeEntry& e, u32)
{
    u16 r = static_cast<u16>(get_reg(c, e.reg()) + 1);
    set_reg(c, e.reg(), r);
    set_flags(c, CCR_Z, r == 0 ? CCR_Z : 0);
}

inline void sim_dec16(SimContext& c, const OpcodeEntry& e, u32)
{
    u16 r = static_cast<u16>(get_reg(c, e.reg()) - 1);
    set_reg(c, e.reg(), r);
    // Z alone, as in sim_inc16. Going from 0 to 0xFFFF leaves no trace in the flags apart from a
    // clear Z.
    set_flags(c, CCR_Z, r == 0 ? CCR_Z : 0);
}

inline void sim_neg(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    modify(c, e, operand, [&](u8 v) {
        u8 r = static_cast<u8>(0 - v);
        // The flags of 0 - v: there is a borrow for every v but 0, hence C when the result is not
        // zero. V marks v = 0x80, whose negation does not fit and gives 0x80 again.
        set_flags(c, NZVC, static_cast<u8>(nz8(r) | (r == 0x80 ? CCR_V : 0) | (r != 0 ? CCR_C : 0)));
        return r;
    }, [](u16 v) { return v; });
}

inline void sim_com(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    modify(c, e, operand, [&](u8 v) {
        u8 r = static_cast<u8>(~v);
        // C is set and V cleared whatever the value was, so an earlier carry does not survive a
        // complement.
        set_flags(c, NZVC, static_cast<u8>(nz8(r) | CCR_C));
        return r;
    }, [](u16 v) { return v; });
}

// Shifts and rotates.

inline void sim_asl(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    modify(c, e, operand, [&](u8 v) {
        u8 r = static_cast<u8>(v << 1);
        // The bit shifted out becomes C, and shift_flags sets V when N differs from C, which here
        // means that the sign changed. 0x40 becomes 0x80 with N = 1, C = 0 and so V = 1; 0xC0
        // becomes 0x80 with N = C = 1 and V = 0.
        set_flags(c, NZVC, shift_flags(nz8(r), v & 0x80));
        return r;
    }, [&](u16 v) {
        // The word shift of D takes its carry from bit 15 and its N and Z from all sixteen bits,
        // which two byte shifts in a row would not give for Z.
        u16 r = static_cast<u16>(v << 1);
        set_flags(c, NZVC, shift_flags(nz16(r), v & 0x8000));
        return r;
    });
}

inline void sim_lsr(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    modify(c, e, operand, [&](u8 v) {
        u8 r = static_cast<u8>(v >> 1);
        // Zero comes in at the top, so N is clear and V equals the bit shifted out: 0x01 becomes
        // 0x00 with Z, V and C set.
        set_flags(c, NZVC, shift_flags(nz8(r), v & 1));
        return r;
    }, [&](u16 v) {
        u16 r = static_cast<u16>(v >> 1);
        set_flags(c, NZVC, shift_flags(nz16(r), v & 1));
        return r;
    });
}

inline void sim_asr(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    modify(c, e, operand, [&](u8 v) {
        // Bit 7 is put back after the shift, so the sign is kept: 0x81 becomes 0xC0 with C = 1,
        // and V = 0 because N is set as well.
        u8 r = static_cast<u8>((v >> 1) | (v & 0x80));
        set_flags(c, NZVC, shift_flags(nz8(r), v & 1));
        return r;
    }, [](u16 v) { return v; });
}

inline void sim_rol(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    modify(c, e, operand, [&](u8 v) {
        // The old carry enters at bit 0, which relies on CCR_C being the lowest bit of the CCR. It
        // must be read before set_flags replaces it with the old bit 7.
        u8 r = static_cast<u8>((v << 1) | (c.r.ccr & CCR_C));
        set_flags(c, NZVC, shift_flags(nz8(r), v & 0x80));
        return r;
    }, [](u16 v) { return v; });
}

inline void sim_ror(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    modify(c, e, operand, [&](u8 v) {
        // The old carry is moved from bit 0 to bit 7. With v = 0x02 and C set the result is 0x81
        // and the new C is 0; N without C then sets V.
        u8 r = static_cast<u8>((v >> 1) | ((c.r.ccr & CCR_C) << 7));
        set_flags(c, NZVC, shift_flags(nz8(r), v & 1));
        return r;
    }, [](u16 v) { return v; });
}

// Additions, subtractions, compares.

inline void sim_add(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    // add8 also computes H, which sim_daa needs after a byte addition; add16 leaves H as it was.
    int reg = e.reg();
    if (wide_register(reg))
        set_reg(c, reg, add16(c, get_reg(c, reg), operand16(c, e, operand)));
    else
        set_reg(c, reg, add8(c, static_cast<u8>(get_reg(c, reg)), operand8(c, e, operand), 0));
}

inline void sim_adc(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    int reg = e.reg();
    // The masked carry is passed as the number 0 or 1, which holds because C is bit 0 of the CCR.
    // add8 replaces the flags only after its arguments are evaluated, so the old carry is the one
    // added. Z describes this byte alone, not the whole of a multi-byte sum.
    set_reg(c, reg, add8(c, static_cast<u8>(get_reg(c, reg)), operand8(c, e, operand), c.r.ccr & CCR_C));
}

// C means borrow: it is set when the operand is larger than the register as unsigned numbers. H is
// not changed, unlike in sim_add.
inline void sim_sub(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    int reg = e.reg();
    if (wide_register(reg))
        set_reg(c, reg, sub16(c, get_reg(c, reg), operand16(c, e, operand)));
    else
        set_reg(c, reg, sub8(c, static_cast<u8>(get_reg(c, reg)), operand8(c, e, operand), 0));
}

inline void sim_sbc(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    int reg = e.reg();
    // C comes in as the borrow of the byte below. sub8 compares operand plus borrow as an int, so
    // 0x00 - 0xFF - 1 gives 0x00 and still reports a borrow, since 0x100 is above 0.
    set_reg(c, reg, sub8(c, static_cast<u8>(get_reg(c, reg)), operand8(c, e, operand), c.r.ccr & CCR_C));
}

// The subtraction of sim_sub with the result dropped; only the flags remain for a following
// branch.
inline void sim_cmp(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    int reg = e.reg();
    if (wide_register(reg))
        sub16(c, get_reg(c, reg), operand16(c, e, operand));
    else
        sub8(c, static_cast<u8>(get_reg(c, reg)), operand8(c, e, operand), 0);
}

// Going through add8 gives H as well, so sim_daa can follow this addition as it can follow sim_add
// and sim_adc.
inline void sim_aba(SimContext& c, const OpcodeEntry&, u32) { c.r.a = add8(c, c.r.a, c.r.b, 0); }
inline void sim_sba(SimContext& c, const OpcodeEntry&, u32) { c.r.a = sub8(c, c.r.a, c.r.b, 0); }
inline void sim_cba(SimContext& c, const OpcodeEntry&, u32) { sub8(c, c.r.a, c.r.b, 0); }

// Turns the binary sum of two packed decimal bytes in A back into decimal, from A and the C and H
// that the addition left. It must run before another instruction changes those flags.
inline void sim_daa(SimContext& c, const OpcodeEntry&, u32)
{
    u8 a = c.r.a;
    bool carry = c.r.ccr & CCR_C, half = c.r.ccr & CCR_H;
    u8 correction = 0;
    // A low digit above 9, or a carry out of it (H), needs 6 added to skip the six unused codes. H
    // matters by itself: 0x09 + 0x08 = 0x11 has a valid low digit but must become 0x17.
    if (half || (a & 0x0F) > 9)
        correction |= 0x06;
    // The high digit is tested against 0x99 and not 0x90, so that 0x9A is caught, whose low
    // correction carries into the high digit. 0x99 + 0x01 = 0x9A gets 0x66 added and gives 0x00
    // with C set.
    if (carry || a > 0x99) {
        correction |= 0x60;
        carry = true;
    }
    u8 r = static_cast<u8>(a + correction);
    c.r.a = r;
    // C is the decimal carry found above, not the carry of the correction; one that came in set
    // stays set, so additions of several decimal bytes can be chained through sim_adc.
    set_flags(c, NZVC, static_cast<u8>(nz8(r) | (carry ? CCR_C : 0)));
}

// Logical operations.

inline void sim_and(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    // The result is computed in full before the register is written. As in the other logical
    // operations, V is cleared and C is kept.
    u8 r = static_cast<u8>(get_reg(c, e.reg()) & operand8(c, e, operand));
    set_reg(c, e.reg(), r);
    logic_flags8(c, r);
}

inline void sim_or(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    u8 r = static_cast<u8>(get_reg(c, e.reg()) | operand8(c, e, operand));
    set_reg(c, e.reg(), r);
    logic_flags8(c, r);
}

inline void sim_eor(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    u8 r = static_cast<u8>(get_reg(c, e.reg()) ^ operand8(c, e, operand));
    set_reg(c, e.reg(), r);
    logic_flags8(c, r);
}

inline void sim_bit(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    // The flags of sim_and without storing the result: Z is set when no bit of the operand's mask
    // is set in the register.
    logic_flags8(c, static_cast<u8>(get_reg(c, e.reg()) & operand8(c, e, operand)));
}

// Clears the flags whose operand bit is 0. A clear operand bit can clear X here, while sim_orcc
// cannot set it again.
inline void sim_andcc(SimContext& c, const OpcodeEntry&, u32 operand) { c.r.ccr &= static_cast<u8>(operand); }

inline void sim_orcc(SimContext& c, const OpcodeEntry&, u32 operand)
{
    // X is saved and put back around the OR, so the operand has no effect on it: a program cannot
    // mask the interrupt again by setting X.
    u8 keep_x = c.r.ccr & CCR_X;
    c.r.ccr = static_cast<u8>((c.r.ccr | operand) & ~CCR_X) | keep_x;
}

// Sets flags like a load, with V cleared and C kept. sim_tfr copies between the same registers
// without touching the flags, so the two cannot stand in for each other.
inline void sim_tab(SimContext& c, const OpcodeEntry&, u32)
{
    c.r.b = c.r.a;
    logic_flags8(c, c.r.b);
}

inline void sim_tba(SimContext& c, const OpcodeEntry&, u32)
{
    c.r.a = c.r.b;
    logic_flags8(c, c.r.a);
}

// Transfers and exchanges.


// The CPU12X registers of the extended transfer pairs: byte halves of the
// word registers and the condition code word.
inline u16 xreg_get(SimContext& c, uint8_t reg)
{
    switch (reg) {
    case XREG_CCRH: return c.ccr_high;
    case XREG_CCRL: return c.r.ccr;
    case XREG_CCRW: return static_cast<u16>(c.ccr_high << 8 | c.r.ccr);
    case XREG_XH: return c.r.x >> 8;
    case XREG_XL: return c.r.x & 0xFF;
    case XREG_YH: return c.r.y >> 8;
    case XREG_YL: return c.r.y & 0xFF;
    case XREG_SPH: return c.r.sp >> 8;
    case XREG_SPL: return c.r.sp & 0xFF;
    // Falls through to the mode-byte accessors; a code unknown to get_reg reads as 0.
    default: return get_reg(c, reg);  // a b ccr d x y sp share the mode-byte codes
    }
}

inline void xreg_set(SimContext& c, uint8_t reg, u16 v)
{
    // These two build the new word from the half that stays and the low byte of v. With X = 0x1234
    // and v = 0xAB, XH gives 0xAB34 and XL gives 0x12AB.
    auto high = [&](u16 word) { return static_cast<u16>((word & 0x00FF) | (v & 0xFF) << 8); };
    auto low = [&](u16 word) { return static_cast<u16>((word & 0xFF00) | (v & 0xFF)); };
    switch (reg) {
    case XREG_CCRH: c.ccr_high = static_cast<u8>(v); break;
    case XREG_CCRL: set_ccr(c, static_cast<u8>(v)); break;
    // The low byte goes through set_ccr and not straight into the CCR, so that the rule for the X
    // bit holds for the word form too.
    case XREG_CCRW: c.ccr_high = static_cast<u8>(v >> 8); set_ccr(c, static_cast<u8>(v)); break;
    case XREG_XH: c.r.x = high(c.r.x); break;
    case XREG_XL: c.r.x = low(c.r.x); break;
    case XREG_YH: c.r.y = high(c.r.y); break;
    case XREG_YL: c.r.y = low(c.r.y); break;
    case XREG_SPH: c.r.sp = high(c.r.sp); break;
    case XREG_SPL: c.r.sp = low(c.r.sp); break;
    default: set_reg(c, reg, v); break;
    }
}

// CPU12X postbytes with bit 3 set; false when it is no such transfer.
inline bool extended_transfer(SimContext& c, bool exchange)
{
    uint8_t source, destination;
    if (!c.cpu12x || (c.postbyte & 0x08) == 0 || !cpu12x_transfer_pair(c.postbyte, exchange, source, destination))
        return false;
    // Both values are read before either is written. An exchange needs this, above all when the
    // two are halves of one word register, such as XH and XL.
    u16 a = xreg_get(c, source), b = xreg_get(c, destination);
    xreg_set(c, destination, a);
    if (exchange)
        xreg_set(c, source, b);
    // True tells sim_tfr and sim_exg that the transfer is finished; on false they go on to decode
    // the postbyte in the plain way, which ignores bit 3.
    return true;
}


inline void sim_tfr(SimContext& c, const OpcodeEntry&, u32)
{
    // CPU12X sex d,x and sex d,y: the sign of D fills the other word of
    // the 32-bit pair (D keeps its value).
    if (c.cpu12x && (c.postbyte == 0x4D || c.postbyte == 0x4E)) {
        // D = 0x8000 fills X or Y with 0xFFFF, D = 0x7FFF with 0. This is tested ahead of
        // extended_transfer because both postbytes have bit 3 set as well.
        u16 fill = (get_reg(c, RD) & 0x8000) ? 0xFFFF : 0;
        set_reg(c, c.postbyte == 0x4D ? RX : RY, fill);
        return;
    }
    if (extended_transfer(c, false))
        return;
    // Bits 6 to 4 name the source and bits 2 to 0 the destination. No flags change unless the
    // destination is the CCR itself.
    int source = (c.postbyte >> 4) & 7, destination = c.postbyte & 7;
    u16 v = transfer_get(c, source);
    // A byte copied to a word register is sign-extended: A = 0x80 arrives in X as 0xFF80. From a
    // word to a byte register transfer_set keeps the low byte.
    if (!transfer_wide(source) && transfer_wide(destination))
        v = static_cast<u16>(static_cast<int16_t>(static_cast<int8_t>(v)));  // sign extension
    transfer_set(c, destination, v);
}

inline void sim_exg(SimContext& c, const OpcodeEntry&, u32)
{
    if (extended_transfer(c, true))
        return;
    // Both registers take their new values from the old ones, the first
    // register written before the second (which matters when one is d and
    // the other a or b).
    int first = (c.postbyte >> 4) & 7, second = c.postbyte & 7;
    // The old values are held in locals, as the branches below overwrite the first register before
    // the second is set.
    u16 a = transfer_get(c, first), b = transfer_get(c, second);
    if (!transfer_wide(first) && transfer_wide(second)) {
        // 8-bit r1, 16-bit r2: r2's low byte goes to r1 and $00:r1 to r2,
        // so "exg a,d" and "exg b,d" zero-extend into D.
        transfer_set(c, first, b & 0xFF);
        transfer_set(c, second, a & 0xFF);
    } else if (transfer_wide(first) && !transfer_wide(second)) {
        // 16-bit r1, 8-bit r2: r1's low byte goes to r2, and r2 goes to r1
        // with a high byte of $00 for a and of $FF for b and ccr ("exg x,b"
        // gives X = $FF:B); "exg d,a" thus exchanges a and b.
        u16 high = second == 0 ? 0x0000 : 0xFF00;
        // The order of the two writes is what makes "exg d,a" work: with D = 0x1234, D first
        // becomes 0x0012, then A takes 0x34, giving 0x3412. Written the other way round, the
        // second write would replace A again.
        transfer_set(c, first, static_cast<u16>(high | (b & 0xFF)));
        transfer_set(c, second, a & 0xFF);
    } else {
        transfer_set(c, first, b);
        transfer_set(c, second, a);
    }
}

// Branches, jumps, calls and returns.

inline void sim_branch(SimContext& c, const OpcodeEntry& e, u32)
{
    // The low four bits of the opcode select the condition, so 0x27 branches on Z. The PC already
    // points behind the instruction; a branch not taken leaves it there and is marked by variant
    // 1.
    if (branch_condition(c.r.ccr, e.opcode))
        c.r.pc = c.target;
    else
        c.variant = 1;
}

// Decrement, test or increment a register and branch on the result, without touching the flags.
// Postbyte bits 7 and 6 give the operation (0 decrement, 1 test, 2 increment), bit 5 the condition
// and bits 2 to 0 the register.
inline void sim_loop(SimContext& c, const OpcodeEntry&, u32)
{
    static constexpr int kReg[8] = {RA, RB, 0, 0, RD, RX, RY, RS};
    int operation = c.postbyte >> 6, reg = kReg[c.postbyte & 7];
    bool not_equal = c.postbyte & 0x20;
    u16 v = get_reg(c, reg);
    if (operation == 0) v = static_cast<u16>(v - 1);
    if (operation == 2) v = static_cast<u16>(v + 1);
    // The arithmetic ran in sixteen bits, so a byte register must be cut back before the zero
    // test: A = 0xFF incremented is 0x100 and counts as zero only after the mask.
    if (!wide_register(reg)) v &= 0xFF;
    if (operation != 1) set_reg(c, reg, v);
    // With bit 5 set the branch is taken on a result other than zero, with bit 5 clear on zero. A
    // decrement loop entered with A = 0 and bit 5 set goes on from 0xFF and thus runs 256 times.
    if ((v == 0) != not_equal)
        c.r.pc = c.target;
    else
        c.variant = 1;
}

inline void sim_bsr(SimContext& c, const OpcodeEntry&, u32)
{
    // The PC was already moved past the instruction, so it is the return address. It must be
    // pushed before the target replaces it; sim_rts pulls it back.
    push16(c, c.r.pc);
    c.r.pc = c.target;
}

inline void sim_jmp(SimContext& c, const OpcodeEntry&, u32 operand) { c.r.pc = static_cast<u16>(operand); }

inline void sim_jsr(SimContext& c, const OpcodeEntry&, u32 operand)
{
    // The target address arrives already computed, so the push cannot change it even when it was
    // formed from SP.
    push16(c, c.r.pc);
    c.r.pc = static_cast<u16>(operand);
}

inline void sim_rts(SimContext& c, const OpcodeEntry&, u32) { c.r.pc = pull16(c); }

inline void sim_call(SimContext& c, const OpcodeEntry&, u32 operand)
{
    // The frame is the return address with the old page below it, three bytes in all. The old page
    // has to be pushed before set_ppage replaces it. A routine entered this way must leave through
    // sim_rtc, since sim_rts would take the page as part of the address.
    push16(c, c.r.pc);
    push8(c, c.bus->ppage());
    c.bus->set_ppage(c.page);
    c.r.pc = static_cast<u16>(operand);
}

inline void sim_rtc(SimContext& c, const OpcodeEntry&, u32)
{
    // Undoes sim_call in reverse order: the page byte is on top of the stack, the return address
    // above it.
    c.bus->set_ppage(pull8(c));
    c.r.pc = pull16(c);
}

// Pulls the frame in the exact reverse of stack_all, so the two must be changed together. The high
// CCR byte was pushed last and comes off first, on the CPU12X only. The stacked CCR brings back
// the interrupt mask that was in force before the vector was taken.
inline void sim_rti(SimContext& c, const OpcodeEntry&, u32)
{
    if (c.cpu12x)
        c.ccr_high = pull8(c);
    set_ccr(c, pull8(c));
    c.r.b = pull8(c);
    c.r.a = pull8(c);
    c.r.x = pull16(c);
    c.r.y = pull16(c);
    c.r.pc = pull16(c);
}

// The register code gives the width pushed: two bytes for D, X, Y and SP, one for the others.
// sim_pull must use the same width to leave the stack balanced.
inline void sim_push(SimContext& c, const OpcodeEntry& e, u32)
{
    if (wide_register(e.reg()))
        push16(c, get_reg(c, e.reg()));
    else
        push8(c, static_cast<u8>(get_reg(c, e.reg())));
}

inline void sim_pull(SimContext& c, const OpcodeEntry& e, u32)
{
    if (wide_register(e.reg()))
        set_reg(c, e.reg(), pull16(c));
    else
        set_reg(c, e.reg(), pull8(c));
}

// Interrupts and processor control.

inline void sim_swi(SimContext& c, const OpcodeEntry&, u32)
{
    // The frame is stacked before take_vector sets I, so the saved CCR still holds the old mask
    // and sim_rti restores it.
    stack_all(c);
    take_vector(c, VECTOR_SWI);
}

inline void sim_trap(SimContext& c, const OpcodeEntry&, u32)
{
    stack_all(c);
    take_vector(c, VECTOR_TRAP);
}

inline void sim_wai(SimContext& c, const OpcodeEntry&, u32)
{
    // The frame is already on the stack when the wait begins, and no vector is fetched here.
    // Whatever ends the wait must not stack the registers a second time.
    stack_all(c);
    c.stop = SimStop::Wait;
}

inline void sim_stop(SimContext& c, const OpcodeEntry&, u32)
{
    if (c.r.ccr & CCR_S) {
        // The difference between two cycles and the table's count for this opcode (0x18 0x3E), so
        // that the sum of both is two. It is negative when the table gives more.
        c.extra_cycles = 2 - pattern_cycles(*FindOpcodeEntry(0x18, 0x3E), c.hcs12, 0);
        return;  // stop disabled: a two-cycle no-operation
    }
    stack_all(c);
    c.stop = SimStop::Stop;
}

// Nothing is stacked and no vector is taken: the registers stay as they are for the debugger to
// read.
inline void sim_bgnd(SimContext& c, const OpcodeEntry&, u32) { c.stop = SimStop::Background; }

inline void sim_nop(SimContext&, const OpcodeEntry&, u32) {}

// Bit operations.

inline void sim_bset(SimContext& c, const OpcodeEntry&, u32 operand)
{
    // The whole byte is read and written back, so a register with read or write side effects sees
    // both accesses. The flags follow the complete result, not just the masked bits; C is kept.
    u8 r = static_cast<u8>(read8(c, static_cast<u16>(operand)) | c.mask);
    write8(c, static_cast<u16>(operand), r);
    logic_flags8(c, r);
}

inline void sim_bclr(SimContext& c, const OpcodeEntry&, u32 operand)
{
    // Bits set in the mask are cleared: 0xFF with mask 0x0F gives 0xF0 and sets N.
    u8 r = static_cast<u8>(read8(c, static_cast<u16>(operand)) & ~c.mask);
    write8(c, static_cast<u16>(operand), r);
    logic_flags8(c, r);
}

inline void sim_brset(SimContext& c, const OpcodeEntry&, u32 operand)
{
    // Complementing the byte leaves a bit under the mask for every tested bit that is 0, so zero
    // means that all of them are set. A mask of 0 takes the branch whatever the byte holds. The
    // flags stay untouched.
    if ((~read8(c, static_cast<u16>(operand)) & c.mask) == 0)
        c.r.pc = c.target;
}

inline void sim_brclr(SimContext& c, const OpcodeEntry&, u32 operand)
{
    // Taken when every bit under the mask is 0; a mask of 0 branches here as well.
    if ((read8(c, static_cast<u16>(operand)) & c.mask) == 0)
        c.r.pc = c.target;
}

// Multiplications and divisions.

inline void sim_mul(SimContext& c, const OpcodeEntry&, u32)
{
    u16 r = static_cast<u16>(c.r.a * c.r.b);
    c.r.set_d(r);
    // C is bit 7 of the product, so that a following adca #0 rounds the high byte: 0x10 * 0x08 =
    // 0x0080 sets C and A goes from 0 to 1.
    set_flags(c, CCR_C, r & 0x80 ? CCR_C : 0);
}

inline void sim_emul(SimContext& c, const OpcodeEntry&, u32)
{
    // The cast to 32 bits comes before the multiplication; otherwise the operands would be
    // promoted to int, which 0xFFFF * 0xFFFF overflows. Y takes the high word, D the low one, and
    // C is bit 15, for rounding the high word.
    u32 r = static_cast<u32>(c.r.d()) * c.r.y;
    c.r.y = static_cast<u16>(r >> 16);
    c.r.set_d(static_cast<u16>(r));
    set_flags(c, CCR_N | CCR_Z | CCR_C, static_cast<u8>(nz32(r) | (r & 0x8000 ? CCR_C : 0)));
}

inline void sim_emuls(SimContext& c, const OpcodeEntry&, u32)
{
    // Both factors are sign-extended first. The largest product, -32768 * -32768 = 0x40000000,
    // still fits in 32 bits.
    u32 r = static_cast<u32>(static_cast<int32_t>(static_cast<int16_t>(c.r.d())) * static_cast<int16_t>(c.r.y));
    c.r.y = static_cast<u16>(r >> 16);
    c.r.set_d(static_cast<u16>(r));
    set_flags(c, CCR_N | CCR_Z | CCR_C, static_cast<u8>(nz32(r) | (r & 0x8000 ? CCR_C : 0)));
}

inline void sim_ediv(SimContext& c, const OpcodeEntry&, u32)
{
    // Division by zero sets C and leaves the registers and the other flags as they were; without
    // the check the host division would fault.
    if (c.r.x == 0) {
        set_flags(c, CCR_C, CCR_C);
        return;
    }
    u32 dividend = static_cast<u32>(c.r.y) << 16 | c.r.d();
    u32 q = dividend / c.r.x, r = dividend % c.r.x;
    // The quotient must fit in Y. 0x00020000 / 2 = 0x10000 does not: V is set, C cleared, and the
    // operands stay in Y, D and X.
    if (q > 0xFFFF) {
        set_flags(c, CCR_V | CCR_C, CCR_V);
        return;
    }
    c.r.y = static_cast<u16>(q);
    c.r.set_d(static_cast<u16>(r));
    set_flags(c, NZVC, nz16(static_cast<u16>(q)));
}

inline void sim_edivs(SimContext& c, const OpcodeEntry&, u32)
{
    if (c.r.x == 0) {
        set_flags(c, CCR_C, CCR_C);
        return;
    }
    // The dividend is widened to 64 bits because 0x80000000 / -1 overflows a 32-bit division on
    // the host. Here it gives a quotient out of range and ends in the overflow case below.
    int64_t dividend = static_cast<int32_t>(static_cast<u32>(c.r.y) << 16 | c.r.d());
    int64_t divisor = static_cast<int16_t>(c.r.x);
    // C++ division truncates toward zero and the remainder takes the sign of the dividend: -7 / 2
    // gives -3 and -1.
    int64_t q = dividend / divisor, r = dividend % divisor;
    if (q < -32768 || q > 32767) {
        set_flags(c, CCR_V | CCR_C, CCR_V);
        return;
    }
    c.r.y = static_cast<u16>(q);
    c.r.set_d(static_cast<u16>(r));
    set_flags(c, NZVC, nz16(static_cast<u16>(q)));
}

inline void sim_idiv(SimContext& c, const OpcodeEntry&, u32)
{
    if (c.r.x == 0) {
        // Unlike sim_ediv, a zero divisor changes X to 0xFFFF here, while D keeps the numerator.
        c.r.x = 0xFFFF;
        set_flags(c, CCR_Z | CCR_V | CCR_C, CCR_C);
        return;
    }
    // Both results are computed before X and D are overwritten: D = 7, X = 2 gives X = 3 and D =
    // 1. The quotient cannot overflow, as the divisor is at least 1.
    u16 q = static_cast<u16>(c.r.d() / c.r.x), r = static_cast<u16>(c.r.d() % c.r.x);
    c.r.x = q;
    c.r.set_d(r);
    set_flags(c, CCR_Z | CCR_V | CCR_C, q == 0 ? CCR_Z : 0);
}

inline void sim_idivs(SimContext& c, const OpcodeEntry&, u32)
{
    if (c.r.x == 0) {
        // The division is not made: D and X keep their values, C is set
        // (N, Z and V are undefined and kept).
        set_flags(c, CCR_C, CCR_C);
        return;
    }
    int dividend = static_cast<int16_t>(c.r.d()), divisor = static_cast<int16_t>(c.r.x);
    int q = dividend / divisor, r = dividend % divisor;
    // The one quotient out of range is -32768 / -1 = 32768. It is still stored, as 0x8000, with V
    // and N set.
    u8 flags = q > 32767 ? CCR_V : 0;
    c.r.x = static_cast<u16>(q);
    c.r.set_d(static_cast<u16>(r));
    set_flags(c, NZVC, static_cast<u8>(flags | nz16(c.r.x)));
}

inline void sim_fdiv(SimContext& c, const OpcodeEntry&, u32)
{
    if (c.r.x == 0) {
        // A zero denominator is also not above the numerator: V with C.
        c.r.x = 0xFFFF;
        set_flags(c, CCR_Z | CCR_V | CCR_C, CCR_V | CCR_C);
        return;
    }
    // The quotient is a fraction below one, so the numerator must be below the denominator.
    // Otherwise X saturates at 0xFFFF, V is set and D is kept.
    if (c.r.x <= c.r.d()) {
        c.r.x = 0xFFFF;
        set_flags(c, CCR_Z | CCR_V | CCR_C, CCR_V);
        return;
    }
    // The numerator is scaled by 65536: D = 1, X = 2 gives 0x10000 / 2 = 0x8000, which stands for
    // one half. The check above keeps the quotient within sixteen bits.
    u32 numerator = static_cast<u32>(c.r.d()) << 16;
    u16 q = static_cast<u16>(numerator / c.r.x), r = static_cast<u16>(numerator % c.r.x);
    c.r.x = q;
    c.r.set_d(r);
    set_flags(c, CCR_Z | CCR_V | CCR_C, q == 0 ? CCR_Z : 0);
}

// Extended arithmetic: multiply-and-accumulate, minimum and maximum, tables.

inline void sim_emacs(SimContext& c, const OpcodeEntry&, u32 operand)
{
    u16 ea = static_cast<u16>(operand);
    // X and Y point at the factors and are not advanced; the program has to step them between two
    // calls.
    int32_t product = static_cast<int16_t>(read16(c, c.r.x)) * static_cast<int16_t>(read16(c, c.r.y));
    u32 accumulator = static_cast<u32>(read16(c, ea)) << 16 | read16(c, static_cast<u16>(ea + 2));
    u32 p = static_cast<u32>(product);
    // The sum is made in unsigned arithmetic, where wrapping is defined. It wraps and does not
    // saturate; V reports the signed overflow.
    u32 sum = accumulator + p;
    u8 flags = nz32(sum);
    if ((accumulator ^ sum) & (p ^ sum) & 0x80000000u) flags |= CCR_V;
    // C is the carry out of the low word into the high word (bit 15), not out of the 32-bit sum.
    if ((accumulator & 0xFFFF) + (p & 0xFFFF) > 0xFFFF) flags |= CCR_C;
    write16(c, ea, static_cast<u16>(sum >> 16));
    write16(c, static_cast<u16>(ea + 2), static_cast<u16>(sum));
    set_flags(c, NZVC, flags);
}

// maxa 0x18 ... eminm 0x1F: opcode bit 0 minimum, bit 1 sixteen bits (d),
// bit 2 the result goes to memory. Flags of register minus memory.
inline void sim_minmax(SimContext& c, const OpcodeEntry& e, u32 operand)
{
    bool minimum = e.opcode & 1, wide = e.opcode & 2, to_memory = e.opcode & 4;
    u16 ea = static_cast<u16>(operand);
    if (wide) {
        u16 reg = c.r.d(), mem = read16(c, ea);
        // Called for the flags alone, which describe register minus memory whichever value wins. C
        // is thus set when the register was the smaller one: A = 0x20 against 0x30 sets C, for the
        // minimum and the maximum alike.
        sub16(c, reg, mem);
        bool take_mem = minimum ? mem < reg : mem > reg;
        u16 r = take_mem ? mem : reg;
        // The memory form writes in both cases, even when the old memory value wins. On equal
        // values the register value is used.
        if (to_memory) write16(c, ea, r);
        else c.r.set_d(r);
    } else {
        u8 reg = c.r.a, mem = read8(c, ea);
        sub8(c, reg, mem, 0);
        bool take_mem = minimum ? mem < reg : mem > reg;
        u8 r = take_mem ? mem : reg;
        if (to_memory) write8(c, ea, r);
        else c.r.a = r;
    }
}

inline void sim_tbl(SimContext& c, const OpcodeEntry&, u32 operand)
{
    u16 ea = static_cast<u16>(operand);
    int y1 = read8(c, ea), y2 = read8(c, static_cast<u16>(ea + 1));
    // B is the fraction in 256ths of the way from the first entry to the second. Entries 10 and 20
    // with B = 0x80 give 1280, and 1280 >> 8 = 5 makes the result 15. The difference is signed, so
    // falling tables work too.
    int product = (y2 - y1) * c.r.b;
    u8 r = static_cast<u8>(y1 + (product >> 8));
    c.r.a = r;
    // V is not changed; C tells whether the result can be rounded up.
    set_flags(c, CCR_N | CCR_Z | CCR_C, static_cast<u8>(nz8(r) | (product & 0x80 ? CCR_C : 0)));
}

inline void sim_etbl(SimContext& c, const OpcodeEntry&, u32 operand)
{
    u16 ea = static_cast<u16>(operand);
    int32_t y1 = read16(c, ea), y2 = read16(c, static_cast<u16>(ea + 2));
    // Word entries, but still an eight-bit fraction in B: 1000 and 2000 with B = 0x40 give 64000
    // >> 8 = 250 and a result of 1250. B must be used before set_d replaces it.
    int32_t product = (y2 - y1) * c.r.b;
    u16 r = static_cast<u16>(y1 + (product >> 8));
    c.r.set_d(r);
    set_flags(c, CCR_N | CCR_Z | CCR_C, static_cast<u8>(nz16(r) | (product & 0x80 ? CCR_C : 0)));
}

// Fuzzy logic.

// Grade of membership of input a in the trapezoid at x (point 1, point 2,
// slope 1, slope 2), written to y; x advances by 4, y by 1.
inline void sim_mem(SimContext& c, const OpcodeEntry&, u32)
{
    int a = c.r.a;
    int p1 = read8(c, c.r.x), p2 = read8(c, static_cast<u16>(c.r.x + 1));
    int s1 = read8(c, static_cast<u16>(c.r.x + 2)), s2 = read8(c, static_cast<u16>(c.r.x + 3));
    int grade = 0;
    // Outside the two points the grade stays 0; both end points belong to the trapezoid.
    if (a >= p1 && a <= p2) {
        // A slope of 0 stands for a vertical edge with full grade at once. Otherwise the grade
        // rises by the slope per step and saturates: with point 1 = 0x20, slope 0x10 and a = 0x28
        // it is 8 * 16 = 0x80, and from 0x30 on it is 0xFF.
        int g1 = s1 == 0 ? 0xFF : std::min((a - p1) * s1, 0xFF);
        int g2 = s2 == 0 ? 0xFF : std::min((p2 - a) * s2, 0xFF);
        grade = std::min(g1, g2);
    }
    write8(c, c.r.y, static_cast<u8>(grade));
    c.r.x = static_cast<u16>(c.r.x + 4);
    c.r.y = static_cast<u16>(c.r.y + 1);
}

// Unweighted rule evaluation: x walks the rule list (offsets from y,
// 0xFE separates antecedents and consequents, 0xFF ends), a keeps the
// minimum of the antecedents, V tells which part is being read.
inline void sim_rev(SimContext& c, const OpcodeEntry&, u32)
{
    // The bound ends a list that has no end mark: after 0x10000 bytes X has run through the whole
    // address space. A and V are used as found, so the program must enter with A = 0xFF and V
    // clear to begin with the antecedents of a rule.
    for (int guard = 0; guard < 0x10000; ++guard) {
        u8 element = read8(c, c.r.x);
        c.r.x = static_cast<u16>(c.r.x + 1);
        c.extra_cycles += 3;
        if (element == 0xFF)
            break;
        if (element == 0xFE) {
            // V set means that the consequents of a rule just ended: A goes back to 0xFF so that
            // the first antecedent of the next rule becomes its minimum. With V clear the
            // antecedents ended, and A is kept as the strength of the rule.
            if (c.r.ccr & CCR_V) {
                c.r.ccr &= static_cast<u8>(~CCR_V);
                c.r.a = 0xFF;
            } else {
                c.r.ccr |= CCR_V;
            }
            continue;
        }
        u16 address = static_cast<u16>(c.r.y + element);
        u8 value = read8(c, address);
        if (c.r.ccr & CCR_V) {
            // An output is only raised, so it ends with the strongest of the rules that name it.
            // The program has to clear the outputs beforehand.
            if (c.r.a > value) write8(c, address, c.r.a);
        } else if (value < c.r.a) {
            c.r.a = value;
        }
    }
}

// Weighted rule evaluation: 16-bit addresses in the rule list (0xFFFE
// separator, 0xFFFF end); with C set each rule's minimum is weighted by the
// next byte of the weight table at y.
inline void sim_revw(SimContext& c, const OpcodeEntry&, u32)
{
    for (int guard = 0; guard < 0x10000; ++guard) {
        // List elements are two bytes and hold full addresses, so Y is free to point at the
        // weights.
        u16 element = read16(c, c.r.x);
        c.r.x = static_cast<u16>(c.r.x + 2);
        c.extra_cycles += 3;
        if (element == 0xFFFF)
            break;
        if (element == 0xFFFE) {
            if (c.r.ccr & CCR_V) {
                c.r.ccr &= static_cast<u8>(~CCR_V);
                c.r.a = 0xFF;
            } else {
                c.r.ccr |= CCR_V;
                if (c.r.ccr & CCR_C) {
                    // The weight counts as (w + 1) / 256: 0xFF leaves A unchanged, and 0x7F turns
                    // 0x80 into 0x40. This happens once per rule, at the separator before the
                    // consequents, so all outputs of the rule see the weighted value. C must stay
                    // unchanged through the walk.
                    c.r.a = static_cast<u8>((c.r.a * (read8(c, c.r.y) + 1)) >> 8);
                    c.r.y = static_cast<u16>(c.r.y + 1);
                }
            }
            continue;
        }
        u8 value = read8(c, element);
        if (c.r.ccr & CCR_V) {
            if (c.r.a > value) write8(c, element, c.r.a);
        } else if (value < c.r.a) {
            c.r.a = value;
        }
    }
}

// Weighted average: over b elements, sum of S(x)*F(y) into y:d and sum of
// F(y) into x.
inline void sim_wav(SimContext& c, const OpcodeEntry&, u32)
{
    u32 numerator = 0, denominator = 0;
    u16 x = c.r.x, y = c.r.y;
    // B = 0 skips the loop and gives zero sums. With at most 255 elements the denominator is at
    // most 65025 and fits in X.
    int count = c.r.b;
    for (int i = 0; i < count; ++i) {
        numerator += static_cast<u32>(read8(c, x)) * read8(c, y);
        denominator += read8(c, y);
        x = static_cast<u16>(x + 1);
        y = static_cast<u16>(y + 1);
        c.extra_cycles += 8;
    }
    c.r.b = 0;
    // The sums land where sim_ediv expects them, Y:D over X. Values 10 and 20 with weights 1 and 3
    // give 70 and 4, and the division then leaves the average 17 in Y.
    c.r.y = static_cast<u16>(numerator >> 16);
    c.r.set_d(static_cast<u16>(numerator));
    c.r.x = static_cast<u16>(denominator);
    set_flags(c, CCR_Z, (denominator & 0xFFFF) == 0 ? CCR_Z : 0);
}

// Memory-to-memory moves: the operands follow the opcode at r.pc.


// One operand of a move read at r.pc: an immediate value, an extended
// address or a decoded indexed operand.
struct MoveOperand {
    int kind;
    u16 value;  // immediate value or address
    // Filled for the indexed kind; value is used for the other two.
    IndexedOperand indexed;
};

inline MoveOperand read_move_operand(SimContext& c, int kind, bool wide)
{
    MoveOperand op{kind, 0, {}};
    Cpu12Bus& bus = *c.bus;
    // Each case moves r.pc past the bytes it took, so the next call reads the following operand
    // and the PC ends behind the instruction.
    if (kind == KIND_IMMEDIATE) {
        op.value = wide ? bus.fetch16(c.r.pc) : bus.fetch8(c.r.pc);
        c.r.pc = static_cast<u16>(c.r.pc + (wide ? 2 : 1));
    } else if (kind == KIND_EXTENDED) {
        op.value = bus.fetch16(c.r.pc);
        c.r.pc = static_cast<u16>(c.r.pc + 2);
    } else {
        u16 pc = c.r.pc;
        u8 xb = bus.fetch8(pc++);
        // The decoder fetches further bytes through the lambda as the postbyte asks for them, so
        // pc afterwards shows the operand's true length.
        op.indexed = decode_indexed_from(xb, [&]() { return bus.fetch8(pc++); });
        c.r.pc = pc;
    }
    return op;
}

// The address of a move operand; PC-relative from the end of the
// instruction.
inline u16 move_address(SimContext& c, MoveOperand& op, u16 end)
{
    // For the indexed kind this has side effects: it may step the index register or read a
    // pointer. It must therefore be called once per operand, source first.
    return op.kind == KIND_INDEXED ? indexed_address(c, op.indexed, end) : op.value;
}

inline void move(SimContext& c, const OpcodeEntry& e, bool wide)
{
    // The low three bits of the mode give the source kind, bits 4 to 6 the destination kind.
    int source_kind = e.mode & 7, destination_kind = (e.mode >> 4) & 7;
    MoveOperand source, destination;
    // In the code bytes the postbyte of an indexed destination comes before an immediate or
    // extended source. Reading them in source order would take the postbyte for data.
    if (destination_kind == KIND_INDEXED && source_kind != KIND_INDEXED) {
        destination = read_move_operand(c, destination_kind, wide);
        source = read_move_operand(c, source_kind, wide);
    } else {
        source = read_move_operand(c, source_kind, wide);
        destination = read_move_operand(c, destination_kind, wide);
    }
    // Taken after both operands were read, since a PC-relative operand counts from the end of the
    // whole instruction.
    u16 end = c.r.pc;
    u16 value;
    if (source.kind == KIND_IMMEDIATE) {
        value = source.value;
    } else {
        u16 address = move_address(c, source, end);
        c.pointer = address;
        value = wide ? read16(c, address) : read8(c, address);
    }
    // The destination address is formed after the source was read, so a step of the source's index
    // register is already visible: with X = 0x1000, "movb 1,x+,1,x+" copies 0x1000 to 0x1001 and
    // leaves X = 0x1002. Moves change no flags.
    u16 address = move_address(c, destination, end);
    c.ea = address;
    if (wide)
        write16(c, address, value);
    else
        write8(c, address, static_cast<u8>(value));
}


inline void sim_movb(SimContext& c, const OpcodeEntry& e, u32) { move(c, e, false); }
inline void sim_movw(SimContext& c, const OpcodeEntry& e, u32) { move(c, e, true); }

}  // namespace semantics
