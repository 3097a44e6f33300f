// The CPU12X extension of the simulator: the page-2 instructions of the
// HCS12X (word forms on memory, x and y; arithmetic with carry and compare
// with borrow on 16-bit registers; global loads and stores through GPAGE;
// btas, pshcw, pulcw, sys). Their opcodes and forms come from the
// assembler's instruction tables; what each mnemonic does is the table below.
#include <array>

#include "debugger/target/cpu12_sim.h"
#include "debugger/target/cpu12x_rows.h"
#include "debugger/target/sim_helpers.h"

using namespace simhelp;

namespace {

// The operation is kept apart from the register it works on: addx and addy are both Add, and the
// reg field of XSemantic tells them apart. The run from Neg to Tst is computed by unary16;
// sim_step_x works out the others itself.
enum class XOp : uint8_t {
    Add, Adc, Sub, Sbc, And, Or, Eor, Bit, Cpe,
    Neg, Com, Inc, Dec, Asl, Asr, Lsr, Rol, Ror, Clr, Tst,
    GlobalLoad, GlobalStore, Btas, PushCcrw, PullCcrw, Sys,
};

// Fills the reg field of the word forms on memory. It is no register, so sim_step_x tests for it
// before it calls get_reg or set_reg.
constexpr int RW = 0xE;  // a memory word

struct XSemantic {
    std::string_view name;
    XOp op;
    int reg;
};

// The names must match the mnemonics of the instruction tables letter for letter: a row whose
// mnemonic is not listed here gets no semantic, and sim_step_x then returns 0 for its opcode. The
// lsl names share Asl with the asl names, since both shifts are the same operation.
constexpr XSemantic kSemantics[] = {
    {"addx", XOp::Add, RX}, {"addy", XOp::Add, RY},
    {"aded", XOp::Adc, RD}, {"adex", XOp::Adc, RX}, {"adey", XOp::Adc, RY},
    {"subx", XOp::Sub, RX}, {"suby", XOp::Sub, RY},
    {"sbed", XOp::Sbc, RD}, {"sbex", XOp::Sbc, RX}, {"sbey", XOp::Sbc, RY},
    {"andx", XOp::And, RX}, {"andy", XOp::And, RY}, {"orx", XOp::Or, RX}, {"ory", XOp::Or, RY},
    {"eorx", XOp::Eor, RX}, {"eory", XOp::Eor, RY}, {"bitx", XOp::Bit, RX}, {"bity", XOp::Bit, RY},
    {"cped", XOp::Cpe, RD}, {"cpes", XOp::Cpe, RS}, {"cpex", XOp::Cpe, RX}, {"cpey", XOp::Cpe, RY},
    {"negw", XOp::Neg, RW}, {"negx", XOp::Neg, RX}, {"negy", XOp::Neg, RY},
    {"comw", XOp::Com, RW}, {"comx", XOp::Com, RX}, {"comy", XOp::Com, RY},
    {"incw", XOp::Inc, RW}, {"incx", XOp::Inc, RX}, {"incy", XOp::Inc, RY},
    {"decw", XOp::Dec, RW}, {"decx", XOp::Dec, RX}, {"decy", XOp::Dec, RY},
    {"aslw", XOp::Asl, RW}, {"aslx", XOp::Asl, RX}, {"asly", XOp::Asl, RY},
    {"lslw", XOp::Asl, RW}, {"lslx", XOp::Asl, RX}, {"lsly", XOp::Asl, RY},
    {"asrw", XOp::Asr, RW}, {"asrx", XOp::Asr, RX}, {"asry", XOp::Asr, RY},
    {"lsrw", XOp::Lsr, RW}, {"lsrx", XOp::Lsr, RX}, {"lsry", XOp::Lsr, RY},
    {"rolw", XOp::Rol, RW}, {"rolx", XOp::Rol, RX}, {"roly", XOp::Rol, RY},
    {"rorw", XOp::Ror, RW}, {"rorx", XOp::Ror, RX}, {"rory", XOp::Ror, RY},
    {"clrw", XOp::Clr, RW}, {"clrx", XOp::Clr, RX}, {"clry", XOp::Clr, RY},
    {"tstw", XOp::Tst, RW}, {"tstx", XOp::Tst, RX}, {"tsty", XOp::Tst, RY},
    {"gldaa", XOp::GlobalLoad, RA}, {"gldab", XOp::GlobalLoad, RB}, {"gldd", XOp::GlobalLoad, RD},
    {"glds", XOp::GlobalLoad, RS}, {"gldx", XOp::GlobalLoad, RX}, {"gldy", XOp::GlobalLoad, RY},
    {"gstaa", XOp::GlobalStore, RA}, {"gstab", XOp::GlobalStore, RB}, {"gstd", XOp::GlobalStore, RD},
    {"gsts", XOp::GlobalStore, RS}, {"gstx", XOp::GlobalStore, RX}, {"gsty", XOp::GlobalStore, RY},
    {"btas", XOp::Btas, 0}, {"pshcw", XOp::PushCcrw, 0}, {"pulcw", XOp::PullCcrw, 0}, {"sys", XOp::Sys, 0},
};

// A linear search is enough, as it runs only while XStepTable is built. The result points into the
// constant table and stays valid.
const XSemantic* semantic_of(std::string_view name)
{
    for (const XSemantic& s : kSemantics)
        if (s.name == name)
            return &s;
    return nullptr;
}

// Per page-2 opcode: its row, what it does and its cycles by variant, found
// once. The counts are estimated from the page-1 form of the same opcode
// byte (HCS12 column) and one more cycle for the prefix; sys counts as swi.
struct XStep {
    // Null where the opcode has no CPU12X row; semantic is then null too, so a non-null semantic
    // guarantees a row.
    const XRow* row = nullptr;
    const XSemantic* semantic = nullptr;
    uint8_t cycles[5] = {};
};

struct XStepTable {
    std::array<XStep, 256> steps;
    XStepTable()
    {
        for (int opcode = 0; opcode < 256; ++opcode) {
            XStep& step = steps[opcode];
            step.row = cpu12x_row(static_cast<uint8_t>(opcode));
            step.semantic = step.row ? semantic_of(step.row->mnemonic) : nullptr;
            const OpcodeEntry* base = FindOpcodeEntry(0, opcode);
            for (int variant = 0; variant < 5; ++variant) {
                // An opcode byte without a page-1 entry counts as 2 cycles, which makes 3 with the
                // prefix. The 10 of sys is the full count, with no cycle added for the prefix.
                int cycles = step.semantic && step.semantic->op == XOp::Sys
                                 ? 10
                                 : (base ? pattern_cycles(*base, true, variant) : 2) + 1;
                step.cycles[variant] = static_cast<uint8_t>(cycles);
            }
        }
    }
};

const XStepTable& x_steps()
{
    // Built on the first call and constant from then on, so a simulated step costs one array
    // access instead of a search by name.
    static const XStepTable table;
    return table;
}

// Compare and arithmetic with carry keep Z only when it was set before, so
// that chains over several words test the whole number.
void chain_zero(SimContext& c, u8 before)
{
    // Must run after the flags of the new result are set, with the CCR saved from before.
    // Comparing 0x00010002 with 0x00010001, the low words differ and leave Z clear; the equal high
    // words then set Z, and this clears it again, so the whole numbers count as different.
    if ((before & CCR_Z) == 0)
        c.r.ccr &= static_cast<u8>(~CCR_Z);
}

u16 add16c(SimContext& c, u16 a, u16 b, int carry)
{
    // The sum is formed in 32 bits so that the carry out remains visible: 0xFFFF + 0 + 1 gives
    // 0x10000, a result of 0 with C set. V needs both operands to differ in sign from the result,
    // as in 0x7FFF + 1 = 0x8000.
    u32 r = static_cast<u32>(a) + b + carry;
    u16 res = static_cast<u16>(r);
    u8 flags = nz16(res);
    if ((a ^ res) & (b ^ res) & 0x8000) flags |= CCR_V;
    if (r > 0xFFFF) flags |= CCR_C;
    set_flags(c, NZVC, flags);
    return res;
}

u16 sub16c(SimContext& c, u16 a, u16 b, int borrow)
{
    u16 res = static_cast<u16>(a - b - borrow);
    u8 flags = nz16(res);
    if ((a ^ b) & (a ^ res) & 0x8000) flags |= CCR_V;
    // The borrow is added in 32 bits, because b + borrow can reach 0x10000. With a = 0, b = 0xFFFF
    // and a borrow of 1 the result is 0, yet C is set; in 16 bits the sum would wrap to 0 and the
    // borrow would be lost.
    if (static_cast<u32>(b) + borrow > a) flags |= CCR_C;
    set_flags(c, NZVC, flags);
    return res;
}

// One-operand word operations on a 16-bit value.
u16 unary16(SimContext& c, XOp op, u16 v)
{
    // Returns the new value and sets the flags, but stores nothing: the caller writes the result
    // back to the register or memory word.
    u16 r = v;
    switch (op) {
    case XOp::Neg:
        r = static_cast<u16>(0 - v);
        // 0x8000 is its own negative, the one case that overflows. Subtracting from 0 borrows for
        // every value except 0, hence C for a nonzero result.
        set_flags(c, NZVC, static_cast<u8>(nz16(r) | (r == 0x8000 ? CCR_V : 0) | (r != 0 ? CCR_C : 0)));
        break;
    case XOp::Com:
        r = static_cast<u16>(~v);
        set_flags(c, NZVC, static_cast<u8>(nz16(r) | CCR_C));
        break;
    case XOp::Inc:
        r = static_cast<u16>(v + 1);
        // C is left out of the mask, here and in Dec, so a counter can be stepped inside a
        // multi-word addition without losing its carry.
        set_flags(c, CCR_N | CCR_Z | CCR_V, static_cast<u8>(nz16(r) | (r == 0x8000 ? CCR_V : 0)));
        break;
    case XOp::Dec:
        r = static_cast<u16>(v - 1);
        set_flags(c, CCR_N | CCR_Z | CCR_V, static_cast<u8>(nz16(r) | (r == 0x7FFF ? CCR_V : 0)));
        break;
    case XOp::Asl:
        r = static_cast<u16>(v << 1);
        set_flags(c, NZVC, shift_flags(nz16(r), v & 0x8000));
        break;
    case XOp::Asr:
        // The sign bit is put back after the shift: 0x8003 becomes 0xC001, and the 1 shifted out
        // goes to shift_flags.
        r = static_cast<u16>((v >> 1) | (v & 0x8000));
        set_flags(c, NZVC, shift_flags(nz16(r), v & 1));
        break;
    case XOp::Lsr:
        r = static_cast<u16>(v >> 1);
        set_flags(c, NZVC, shift_flags(nz16(r), v & 1));
        break;
    case XOp::Rol:
        // The old carry enters at bit 0, so it has to be read before set_flags replaces it with
        // the bit rotated out.
        r = static_cast<u16>((v << 1) | (c.r.ccr & CCR_C));
        set_flags(c, NZVC, shift_flags(nz16(r), v & 0x8000));
        break;
    case XOp::Ror:
        // The carry is bit 0 of the CCR and moves up to bit 15: 0x0002 with C set becomes 0x8001.
        r = static_cast<u16>((v >> 1) | ((c.r.ccr & CCR_C) << 15));
        set_flags(c, NZVC, shift_flags(nz16(r), v & 1));
        break;
    case XOp::Clr:
        r = 0;
        set_flags(c, NZVC, CCR_Z);
        break;
    case XOp::Tst:
        set_flags(c, NZVC, nz16(v));
        break;
    default:
        break;
    }
    return r;
}

// Seven bits of GPAGE go above the 16-bit address: page 0x12 and address 0x3456 give 0x123456.
uint32_t global_address(SimContext& c, u16 ea) { return static_cast<uint32_t>(c.bus->gpage() & 0x7F) << 16 | ea; }

}  // namespace

// Runs one page-2 instruction, with `pc` just after the opcode byte. Returns the instruction's
// length in bytes, or 0 when this core has no such instruction; in that case neither registers nor
// memory have been changed.
int sim_step_x(SimContext& c, uint16_t pc, uint8_t opcode)
{
    const XStep& step = x_steps().steps[opcode];
    const XRow* row = step.row;
    const XSemantic* s = step.semantic;
    if (s == nullptr || (row->xe_only && !c.cpu12xe))
        return 0;
    Cpu12Bus& bus = *c.bus;
    bool immediate = false;
    u16 value = 0;
    bool mask_form = row->form == XForm::MaskDirect || row->form == XForm::MaskExtended || row->form == XForm::MaskIndexed;
    switch (row->form) {
    case XForm::Direct: case XForm::MaskDirect:
        // The direct page register supplies the high byte: page 0x20 and operand byte 0x10 address
        // 0x2010.
        c.ea = static_cast<u16>(bus.direct_page << 8 | bus.fetch8(pc));
        pc += 1;
        break;
    case XForm::Extended: case XForm::MaskExtended: c.ea = bus.fetch16(pc); pc += 2; break;
    case XForm::Indexed: case XForm::MaskIndexed: c.ea = sim_decode_indexed(c, pc, mask_form ? 1 : 0); break;
    case XForm::Imm8: value = bus.fetch8(pc); pc += 1; immediate = true; break;
    case XForm::Imm16: value = bus.fetch16(pc); pc += 2; immediate = true; break;
    case XForm::Inherent: break;
    }
    // The mask byte comes last in the code, so it can be fetched only after the operand bytes have
    // moved pc past them.
    if (mask_form)
        c.mask = bus.fetch8(pc++);
    // The cast keeps the length right when the instruction wraps past 0xFFFF: a start of 0xFFFE
    // and an end of 0x0002 give 4. It is taken before sys changes the PC.
    int length = static_cast<u16>(pc - c.start);
    c.r.pc = pc;
    // Every data access goes through the recording helpers: a breakpoint
    // module that compares data and the debugger's watch see it.
    auto operand = [&]() { return immediate ? value : read16(c, c.ea); };
    bool memory_word = s->reg == RW;
    // Both are saved before the operation, because the arithmetic helpers overwrite the CCR that
    // chain_zero and the carry input depend on.
    u8 before = c.r.ccr;
    int carry = c.r.ccr & CCR_C;
    switch (s->op) {
    case XOp::Add: set_reg(c, s->reg, add16c(c, get_reg(c, s->reg), operand(), 0)); break;
    case XOp::Adc:
        // aded, adex and adey set Z from their own result; only the
        // subtractions and compares with borrow chain it.
        set_reg(c, s->reg, add16c(c, get_reg(c, s->reg), operand(), carry));
        break;
    case XOp::Sub: set_reg(c, s->reg, sub16c(c, get_reg(c, s->reg), operand(), 0)); break;
    case XOp::Sbc:
        set_reg(c, s->reg, sub16c(c, get_reg(c, s->reg), operand(), carry));
        chain_zero(c, before);
        break;
    case XOp::Cpe:
        // Only the flags matter here; the difference is dropped and the register keeps its value.
        sub16c(c, get_reg(c, s->reg), operand(), carry);
        chain_zero(c, before);
        break;
    case XOp::And: { u16 r = static_cast<u16>(get_reg(c, s->reg) & operand()); set_reg(c, s->reg, r); logic_flags16(c, r); break; }
    case XOp::Or: { u16 r = static_cast<u16>(get_reg(c, s->reg) | operand()); set_reg(c, s->reg, r); logic_flags16(c, r); break; }
    case XOp::Eor: { u16 r = static_cast<u16>(get_reg(c, s->reg) ^ operand()); set_reg(c, s->reg, r); logic_flags16(c, r); break; }
    case XOp::Bit: logic_flags16(c, static_cast<u16>(get_reg(c, s->reg) & operand())); break;
    case XOp::Neg: case XOp::Com: case XOp::Inc: case XOp::Dec: case XOp::Asl: case XOp::Asr:
    case XOp::Lsr: case XOp::Rol: case XOp::Ror: case XOp::Clr: case XOp::Tst:
        if (memory_word) {
            // clrw passes 0 instead of reading, so it causes a recorded write but no read. tstw is
            // the reverse and never writes.
            u16 r = unary16(c, s->op, s->op == XOp::Clr ? 0 : read16(c, c.ea));
            if (s->op != XOp::Tst)
                write16(c, c.ea, r);
        } else {
            u16 r = unary16(c, s->op, get_reg(c, s->reg));
            if (s->op != XOp::Tst)
                set_reg(c, s->reg, r);
        }
        break;
    case XOp::GlobalLoad: {
        uint32_t g = global_address(c, c.ea);
        // Global accesses go straight to the bus rather than through read16, so they are recorded
        // here, marked to keep them apart from local addresses. A word access is recorded once, at
        // its first byte.
        c.record(SIM_GLOBAL_ACCESS | g);
        if (wide_register(s->reg)) {
            u16 v = static_cast<u16>(bus.read_global(g) << 8 | bus.read_global(g + 1));
            set_reg(c, s->reg, v);
            logic_flags16(c, v);
        } else {
            u8 v = bus.read_global(g);
            set_reg(c, s->reg, v);
            logic_flags8(c, v);
        }
        break;
    }
    case XOp::GlobalStore: {
        uint32_t g = global_address(c, c.ea);
        c.record(SIM_GLOBAL_ACCESS | g, true);
        u16 v = get_reg(c, s->reg);
        if (wide_register(s->reg)) {
            // The high byte goes to the lower address, matching the order in which GlobalLoad
            // joins the two bytes.
            bus.write_global(g, static_cast<u8>(v >> 8));
            bus.write_global(g + 1, static_cast<u8>(v));
            logic_flags16(c, v);
        } else {
            bus.write_global(g, static_cast<u8>(v));
            logic_flags8(c, static_cast<u8>(v));
        }
        break;
    }
    case XOp::Btas: {
        u8 m = read8(c, c.ea);
        // The flags describe the byte before the mask is set. With mask 0x01, a byte of 0x00 sets
        // Z and becomes 0x01; a second btas finds the bit set and clears Z, which lets a program
        // claim a semaphore.
        logic_flags8(c, static_cast<u8>(m & c.mask));
        write8(c, c.ea, static_cast<u8>(m | c.mask));
        break;
    }
    case XOp::PushCcrw:
        // The low byte is pushed first, so on the downward-growing stack the high byte lies at the
        // lower address. PullCcrw takes them off in reverse.
        push8(c, c.r.ccr);
        push8(c, c.ccr_high);
        break;
    case XOp::PullCcrw:
        c.ccr_high = pull8(c);
        set_reg(c, RCCR, pull8(c));
        break;
    case XOp::Sys:
        stack_all(c);
        c.r.ccr |= CCR_I;
        c.r.pc = bus.read16(VECTOR_SYS);
        break;
    }
    // Variant numbers beyond the table use its last column.
    c.cycles += step.cycles[c.variant < 5 ? c.variant : 4];
    return length;
}
