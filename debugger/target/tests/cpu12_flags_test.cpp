// The condition codes of the arithmetic, logical, shift and compare
// instructions against a reference model that computes them from wide
// signed and unsigned results, over random operands.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "debugger/target/cpu12_sim.h"
#include "sim_bus.h"

namespace {

// Cmp shares its arithmetic with Sub, and Bit with And; that these two leave the register alone is
// stated by the row's writes field, not by the model.
enum class Op { Add, Adc, Sub, Sbc, Cmp, And, Or, Eor, Bit, Load };

// What a model returns. The flags may include ones the instruction does not define, such as H for
// a word add, so each test masks them with the row's defined set before comparing.
struct FlagsExpected {
    long result;
    uint8_t flags;  // N Z V C H as computed
};

// Looks at the low bits of value alone, so callers may pass an unmasked sum or a negative
// difference. With 8 bits, 0x100 gives Z, and -1 gives N because bit 7 is set.
uint8_t nz(long value, int bits)
{
    // The multiply test calls this with bits = 32, so long has to be wider than 32 bits for the
    // shift to be valid.
    long mask = (1L << bits) - 1;
    uint8_t flags = 0;
    if ((value & mask) == 0) flags |= CCR_Z;
    if (value & (1L << (bits - 1))) flags |= CCR_N;
    return flags;
}

// Reads the low bits as two's complement: for 8 bits 0xF9 is 249, at or above 128, so it becomes
// 249 - 256 = -7.
long signed_of(long value, int bits)
{
    long mask = (1L << bits) - 1;
    value &= mask;
    return value >= (1L << (bits - 1)) ? value - (1L << bits) : value;
}

// Expects a and b as unsigned values within the operand width and carry_in as 0 or 1. Each sum or
// difference is computed twice, from unsigned operands for C and from signed ones for V, in a type
// wide enough that neither wraps.
FlagsExpected model_binary(Op op, long a, long b, int carry_in, int bits)
{
    long mask = (1L << bits) - 1, min = -(1L << (bits - 1)), max = (1L << (bits - 1)) - 1;
    long sa = signed_of(a, bits), sb = signed_of(b, bits);
    FlagsExpected e{0, 0};
    switch (op) {
    case Op::Add:
    case Op::Adc: {
        int c = op == Op::Adc ? carry_in : 0;
        // For bytes, 0x7F + 0x01 gives wide = swide = 128: above 127, so V, but not above 255, so
        // no C. 0xFF + 0x01 gives wide = 256 and swide = 0, so C and Z without V.
        long wide = a + b + c, swide = sa + sb + c;
        e.result = wide & mask;
        e.flags = nz(wide, bits);
        if (swide < min || swide > max) e.flags |= CCR_V;
        if (wide > mask) e.flags |= CCR_C;
        // Half carry is the carry out of bit 3: 0x0F + 0x01 has low digits summing to 0x10, above
        // 0xF. The carry-in must be counted, or 0x0F + 0x00 + 1 would miss it.
        if (bits == 8 && (a & 0xF) + (b & 0xF) + c > 0xF) e.flags |= CCR_H;
        break;
    }
    case Op::Sub:
    case Op::Sbc:
    case Op::Cmp: {
        int c = op == Op::Sbc ? carry_in : 0;
        // C is a borrow here, seen as a negative unsigned difference. 0x00 - 0x01 gives -1: result
        // 0xFF with C, no V. 0x80 - 0x01 gives 127 unsigned but -129 signed, so V without C.
        long wide = a - b - c, swide = sa - sb - c;
        e.result = wide & mask;
        e.flags = nz(wide, bits);
        if (swide < min || swide > max) e.flags |= CCR_V;
        if (wide < 0) e.flags |= CCR_C;
        break;
    }
    // The logical cases and the load leave V and C at 0 in the model. Since their rows define N, Z
    // and V but not C, the test then expects V cleared and C kept as it was.
    case Op::And: case Op::Bit: e.result = a & b; e.flags = nz(e.result, bits); break;
    case Op::Or: e.result = a | b; e.flags = nz(e.result, bits); break;
    case Op::Eor: e.result = a ^ b; e.flags = nz(e.result, bits); break;
    // The old register value a plays no part; a load shows the operand b and its flags.
    case Op::Load: e.result = b; e.flags = nz(b, bits); break;
    }
    return e;
}

struct BinaryRow {
    const char* name;
    // Holds the opcode without its operand; the test appends one byte for a and b, two for the
    // wider registers.
    std::vector<uint8_t> opcode;  // immediate form
    Op op;
    char reg;        // 'a' 'b' 'd' 'x' 'y' 's'
    // A flag missing from this mask is still tested: it must come out as it went in.
    uint8_t defined; // flags the instruction sets
    // When false, the register must still hold its first operand after the instruction.
    bool writes;
};

constexpr uint8_t NZVC = CCR_N | CCR_Z | CCR_V | CCR_C;
// For instructions that must not disturb C, such as the logical operations, loads, inc and dec.
constexpr uint8_t NZV = CCR_N | CCR_Z | CCR_V;

// A row's register letter also decides its operand width, and get and set must know the letter.
const BinaryRow kBinary[] = {
    {"adda", {0x8B}, Op::Add, 'a', NZVC | CCR_H, true},  {"addb", {0xCB}, Op::Add, 'b', NZVC | CCR_H, true},
    {"adca", {0x89}, Op::Adc, 'a', NZVC | CCR_H, true},  {"adcb", {0xC9}, Op::Adc, 'b', NZVC | CCR_H, true},
    {"suba", {0x80}, Op::Sub, 'a', NZVC, true},          {"subb", {0xC0}, Op::Sub, 'b', NZVC, true},
    {"sbca", {0x82}, Op::Sbc, 'a', NZVC, true},          {"sbcb", {0xC2}, Op::Sbc, 'b', NZVC, true},
    {"cmpa", {0x81}, Op::Cmp, 'a', NZVC, false},         {"cmpb", {0xC1}, Op::Cmp, 'b', NZVC, false},
    {"anda", {0x84}, Op::And, 'a', NZV, true},           {"andb", {0xC4}, Op::And, 'b', NZV, true},
    {"oraa", {0x8A}, Op::Or, 'a', NZV, true},            {"orab", {0xCA}, Op::Or, 'b', NZV, true},
    {"eora", {0x88}, Op::Eor, 'a', NZV, true},           {"eorb", {0xC8}, Op::Eor, 'b', NZV, true},
    {"bita", {0x85}, Op::Bit, 'a', NZV, false},          {"bitb", {0xC5}, Op::Bit, 'b', NZV, false},
    {"ldaa", {0x86}, Op::Load, 'a', NZV, true},          {"ldab", {0xC6}, Op::Load, 'b', NZV, true},
    {"addd", {0xC3}, Op::Add, 'd', NZVC, true},          {"subd", {0x83}, Op::Sub, 'd', NZVC, true},
    {"cpd", {0x8C}, Op::Cmp, 'd', NZVC, false},          {"cpx", {0x8E}, Op::Cmp, 'x', NZVC, false},
    {"cpy", {0x8D}, Op::Cmp, 'y', NZVC, false},          {"cps", {0x8F}, Op::Cmp, 's', NZVC, false},
    {"ldd", {0xCC}, Op::Load, 'd', NZV, true},           {"ldx", {0xCE}, Op::Load, 'x', NZV, true},
    {"ldy", {0xCD}, Op::Load, 'y', NZV, true},           {"lds", {0xCF}, Op::Load, 's', NZV, true},
};

// A letter not listed reads the stack pointer, so a mistyped row would test sp instead of failing
// outright. The same holds for set.
long get(const SimContext& c, char reg)
{
    switch (reg) {
    case 'a': return c.r.a;
    case 'b': return c.r.b;
    case 'd': return c.r.d();
    case 'x': return c.r.x;
    case 'y': return c.r.y;
    default: return c.r.sp;
    }
}

void set(SimContext& c, char reg, long value)
{
    switch (reg) {
    case 'a': c.r.a = static_cast<uint8_t>(value); break;
    case 'b': c.r.b = static_cast<uint8_t>(value); break;
    // d is the pair a:b, so this replaces both accumulators.
    case 'd': c.r.set_d(static_cast<uint16_t>(value)); break;
    case 'x': c.r.x = static_cast<uint16_t>(value); break;
    case 'y': c.r.y = static_cast<uint16_t>(value); break;
    default: c.r.sp = static_cast<uint16_t>(value); break;
    }
}

// Runs single instructions on a flat memory. The context points at this object's own bus, so a
// copy would still use the memory of the original. Registers and memory persist between runs, and
// callers load whatever the next instruction reads.
struct FlagsMachine {
    FlatBus bus;
    SimContext c;
    FlagsMachine() { c.bus = &bus; }
    // Writes the code at 0x1000 and executes exactly one instruction. Bytes left behind by a
    // longer previous instruction do no harm, since nothing after the first instruction is
    // executed.
    void run(const std::vector<uint8_t>& code)
    {
        uint16_t at = 0x1000;
        for (uint8_t b : code)
            bus.ram[at++] = b;
        c.r.pc = 0x1000;
        sim_step(c);
    }
};

// Interesting operands first, then random ones.
std::vector<long> operands(std::mt19937& rng, int bits, int count)
{
    long mask = (1L << bits) - 1;
    // Zero, one, all ones, the largest positive and the most negative signed value, and values
    // around the digit boundary that H depends on. For 8 bits mask >> 1 is 0x7F and the next one
    // 0x80; for 16 bits they are 0x7FFF and 0x8000.
    std::vector<long> values = {0, 1, mask, mask >> 1, (mask >> 1) + 1, 0x0F, 0x10, 0xF0 & mask};
    std::uniform_int_distribution<long> any(0, mask);
    // The count includes the eight fixed values: 48 means 40 random ones, and a count below eight
    // still returns all eight.
    while (static_cast<int>(values.size()) < count)
        values.push_back(any(rng));
    return values;
}

}  // namespace

TEST(Cpu12Flags, BinaryOperationsMatchReferenceModel)
{
    // The fixed seed makes a failure repeat on the next run with the same standard library.
    std::mt19937 rng(12);
    FlagsMachine m;
    // Counts all mismatches, while messages stop after the ninth so that a broken instruction does
    // not flood the log. The check at the end reports the total.
    int differences = 0;
    for (const BinaryRow& row : kBinary) {
        int bits = (row.reg == 'a' || row.reg == 'b') ? 8 : 16;
        auto values = operands(rng, bits, 48);
        for (long a : values) {
            for (long b : values) {
                // Random flags supply the carry-in for adc and sbc and also show whether an
                // instruction disturbs flags it should leave alone.
                uint8_t before = static_cast<uint8_t>(rng());
                m.c.r.ccr = before;
                set(m.c, row.reg, a);
                std::vector<uint8_t> code = row.opcode;
                // Immediate words are stored high byte first.
                if (bits == 16) code.push_back(static_cast<uint8_t>(b >> 8));
                code.push_back(static_cast<uint8_t>(b));
                m.run(code);
                // The masked flag can serve directly as the number 0 or 1 because C is bit 0 of
                // the condition codes.
                FlagsExpected e = model_binary(row.op, a, b, before & CCR_C, bits);
                // Undefined flags come from before, defined ones from the model. For anda with
                // 0x0F and 0xF0 and before = 0x03 (V and C), 0x01 is kept and Z (0x04) added: want
                // is 0x05, with V cleared.
                uint8_t want = static_cast<uint8_t>((before & ~row.defined) | (e.flags & row.defined));
                long result = get(m.c, row.reg);
                long want_result = row.writes ? e.result : a;
                if (m.c.r.ccr != want || result != want_result) {
                    if (++differences < 10)
                        ADD_FAILURE() << row.name << " " << std::hex << a << "," << b << " ccr " << int(before)
                                      << " -> " << int(m.c.r.ccr) << " want " << int(want) << " result " << result
                                      << " want " << want_result;
                }
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

namespace {

enum class Unary { Neg, Com, Inc, Dec, Asl, Asr, Lsr, Rol, Ror, Tst, Clr };

// Takes m as an unsigned value within the width; carry_in is 0 or 1 and matters to the two rotates
// alone.
FlagsExpected model_unary(Unary op, long m, int carry_in, int bits)
{
    long mask = (1L << bits) - 1, top = 1L << (bits - 1);
    FlagsExpected e{0, 0};
    // V after a shift is N xor C, so N and C must already be in the flags when this is called.
    // Shifting 0x40 left gives 0x80 with N and no C, hence V; 0xC0 gives 0x80 with both, hence no
    // V.
    auto shift_v = [&](FlagsExpected& x) {
        bool n = x.flags & CCR_N, c = x.flags & CCR_C;
        if (n != c) x.flags |= CCR_V;
    };
    switch (op) {
    case Unary::Neg: {
        long wide = -signed_of(m, bits);
        e.result = wide & mask;
        e.flags = nz(e.result, bits);
        // Overflows for the most negative value alone: -(-128) = 128 exceeds 127, and the result
        // is 0x80 again.
        if (wide > (top - 1)) e.flags |= CCR_V;
        // Negation is 0 - m, which borrows unless m is zero.
        if (m != 0) e.flags |= CCR_C;
        break;
    }
    case Unary::Com: e.result = ~m & mask; e.flags = nz(e.result, bits) | CCR_C; break;
    case Unary::Inc: {
        long wide = signed_of(m, bits) + 1;
        e.result = (m + 1) & mask;
        // V is set just for 0x7F in a byte, where 127 + 1 exceeds the signed maximum. No C is
        // modelled, since the inc and dec rows expect it unchanged.
        e.flags = nz(e.result, bits) | (wide > top - 1 ? CCR_V : 0);
        break;
    }
    case Unary::Dec: {
        long wide = signed_of(m, bits) - 1;
        e.result = (m - 1) & mask;
        // The mirror case: 0x80 is -128, and -129 lies below the minimum, so V is set and the
        // result is 0x7F.
        e.flags = nz(e.result, bits) | (wide < -top ? CCR_V : 0);
        break;
    }
    case Unary::Asl: e.result = (m * 2) & mask; e.flags = nz(e.result, bits) | (m & top ? CCR_C : 0); shift_v(e); break;
    // Shifting the signed value copies the sign bit: 0x81 is -127, which becomes -64 or 0xC0, with
    // the dropped 1 in C. N and C agree, so V stays clear.
    case Unary::Asr: e.result = (signed_of(m, bits) >> 1) & mask; e.flags = nz(e.result, bits) | (m & 1 ? CCR_C : 0); shift_v(e); break;
    // A zero enters at the top, so N is 0 and V equals C.
    case Unary::Lsr: e.result = m / 2; e.flags = nz(e.result, bits) | (m & 1 ? CCR_C : 0); shift_v(e); break;
    // The old carry enters bit 0 and the old top bit leaves into C: 0x80 with carry 1 gives 0x01
    // with C, and V because N is clear.
    case Unary::Rol: e.result = (m * 2 + carry_in) & mask; e.flags = nz(e.result, bits) | (m & top ? CCR_C : 0); shift_v(e); break;
    // The old carry enters at the top: 0x01 with carry 1 gives 0x80 with both N and C, so no V.
    case Unary::Ror: e.result = (m / 2) | (carry_in ? top : 0); e.flags = nz(e.result, bits) | (m & 1 ? CCR_C : 0); shift_v(e); break;
    case Unary::Tst: e.result = m; e.flags = nz(m, bits); break;
    case Unary::Clr: e.result = 0; e.flags = CCR_Z; break;
    }
    return e;
}

struct UnaryRow {
    const char* name;
    // The complete instruction, operand address included, unlike the opcodes of the binary table.
    std::vector<uint8_t> code;  // memory forms address 0x2000
    Unary op;
    // The memory form is handled by the test itself; get and set would take 'm' for the stack
    // pointer.
    char reg;  // 'a', 'b', 'd' or 'm' (memory byte at 0x2000)
    uint8_t defined;
};

const UnaryRow kUnary[] = {
    {"nega", {0x40}, Unary::Neg, 'a', NZVC}, {"negb", {0x50}, Unary::Neg, 'b', NZVC},
    {"neg", {0x70, 0x20, 0x00}, Unary::Neg, 'm', NZVC},
    {"coma", {0x41}, Unary::Com, 'a', NZVC}, {"com", {0x61, 0x00}, Unary::Com, 'm', NZVC},
    {"inca", {0x42}, Unary::Inc, 'a', NZV},  {"incb", {0x52}, Unary::Inc, 'b', NZV},
    {"inc", {0x72, 0x20, 0x00}, Unary::Inc, 'm', NZV},
    {"deca", {0x43}, Unary::Dec, 'a', NZV},  {"dec", {0x73, 0x20, 0x00}, Unary::Dec, 'm', NZV},
    {"lsra", {0x44}, Unary::Lsr, 'a', NZVC}, {"lsr", {0x74, 0x20, 0x00}, Unary::Lsr, 'm', NZVC},
    {"rola", {0x45}, Unary::Rol, 'a', NZVC}, {"rol", {0x75, 0x20, 0x00}, Unary::Rol, 'm', NZVC},
    {"rora", {0x46}, Unary::Ror, 'a', NZVC}, {"rorb", {0x56}, Unary::Ror, 'b', NZVC},
    {"ror", {0x76, 0x20, 0x00}, Unary::Ror, 'm', NZVC},
    {"asra", {0x47}, Unary::Asr, 'a', NZVC}, {"asr", {0x77, 0x20, 0x00}, Unary::Asr, 'm', NZVC},
    {"asla", {0x48}, Unary::Asl, 'a', NZVC}, {"aslb", {0x58}, Unary::Asl, 'b', NZVC},
    {"asl", {0x78, 0x20, 0x00}, Unary::Asl, 'm', NZVC},
    {"asld", {0x59}, Unary::Asl, 'd', NZVC}, {"lsrd", {0x49}, Unary::Lsr, 'd', NZVC},
    {"tsta", {0x97}, Unary::Tst, 'a', NZVC}, {"tst", {0xF7, 0x20, 0x00}, Unary::Tst, 'm', NZVC},
    {"clra", {0x87}, Unary::Clr, 'a', NZVC}, {"clr", {0x79, 0x20, 0x00}, Unary::Clr, 'm', NZVC},
};

}  // namespace

TEST(Cpu12Flags, UnaryOperationsMatchReferenceModel)
{
    std::mt19937 rng(34);
    FlagsMachine m;
    int differences = 0;
    for (const UnaryRow& row : kUnary) {
        int bits = row.reg == 'd' ? 16 : 8;
        for (long value : operands(rng, bits, 300)) {
            for (int carry = 0; carry < 2; ++carry) {
                // C is forced to the loop's value so that each operand is tried with both carries;
                // the other flags stay random.
                uint8_t before = static_cast<uint8_t>((rng() & ~CCR_C) | carry);
                m.c.r.ccr = before;
                // The com row uses indexed addressing with offset 0, so x must point at the
                // operand byte.
                m.c.r.x = 0x2000;
                if (row.reg == 'm')
                    m.bus.ram[0x2000] = static_cast<uint8_t>(value);
                else
                    set(m.c, row.reg, value);
                m.run(row.code);
                long result = row.reg == 'm' ? m.bus.ram[0x2000] : get(m.c, row.reg);
                FlagsExpected e = model_unary(row.op, value, carry, bits);
                uint8_t want = static_cast<uint8_t>((before & ~row.defined) | (e.flags & row.defined));
                if (m.c.r.ccr != want || result != e.result) {
                    if (++differences < 10)
                        ADD_FAILURE() << row.name << " " << std::hex << value << " c" << carry << " -> " << result
                                      << " ccr " << int(m.c.r.ccr) << " want " << e.result << " ccr " << int(want);
                }
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

// One machine serves all the instructions here, and they overwrite their own operands, so each
// block reloads the registers it reads.
TEST(Cpu12Flags, AccumulatorPairsMultiplyAndDivide)
{
    std::mt19937 rng(56);
    FlagsMachine m;
    int differences = 0;
    auto check = [&](bool ok, const char* name, long a, long b) {
        // The short circuit matters: the counter moves on failures alone, and the message limit is
        // tested after counting.
        if (!ok && ++differences < 10)
            ADD_FAILURE() << name << " " << std::hex << a << "," << b;
    };
    for (long a : operands(rng, 8, 40)) {
        // The list is drawn anew for each a, so the random values of b differ from one a to the
        // next while the fixed ones recur.
        for (long b : operands(rng, 8, 40)) {
            // aba, sba, cba against the binary model
            struct {
                const char* name;
                std::vector<uint8_t> code;
                Op op;
                uint8_t defined;
                bool writes;
            } pairs[] = {{"aba", {0x18, 0x06}, Op::Add, NZVC | CCR_H, true},
                         {"sba", {0x18, 0x16}, Op::Sub, NZVC, true},
                         {"cba", {0x18, 0x17}, Op::Cmp, NZVC, false}};
            for (auto& p : pairs) {
                uint8_t before = static_cast<uint8_t>(rng());
                m.c.r.ccr = before;
                m.c.r.a = static_cast<uint8_t>(a);
                m.c.r.b = static_cast<uint8_t>(b);
                m.run(p.code);
                FlagsExpected e = model_binary(p.op, a, b, 0, 8);
                uint8_t want = static_cast<uint8_t>((before & ~p.defined) | (e.flags & p.defined));
                check(m.c.r.ccr == want && m.c.r.a == (p.writes ? e.result : a), p.name, a, b);
            }
            // mul: d = a * b, C = bit 7 of the result
            m.c.r.ccr = 0;
            // aba and sba have replaced a by now, so both factors are loaded again.
            m.c.r.a = static_cast<uint8_t>(a);
            m.c.r.b = static_cast<uint8_t>(b);
            m.run({0x12});
            long product = a * b;
            // The largest product, 255 * 255 = 65025, fits in d, so it can be compared without
            // masking.
            check(m.c.r.d() == product && ((m.c.r.ccr & CCR_C) != 0) == ((product & 0x80) != 0), "mul", a, b);
        }
    }
    for (long d : operands(rng, 16, 60)) {
        for (long v : operands(rng, 16, 60)) {
            // emul / emuls: y:d = d * y
            for (bool is_signed : {false, true}) {
                m.c.r.set_d(static_cast<uint16_t>(d));
                m.c.r.y = static_cast<uint16_t>(v);
                m.c.r.ccr = 0;
                m.run(is_signed ? std::vector<uint8_t>{0x18, 0x13} : std::vector<uint8_t>{0x13});
                long long p = is_signed ? static_cast<long long>(signed_of(d, 16)) * signed_of(v, 16) : d * v;
                // Reduces a signed product to its 32-bit pattern: 0xFFFF times 2 is -2 for emuls,
                // so y must be 0xFFFF and d 0xFFFE.
                unsigned long r32 = static_cast<unsigned long>(p) & 0xFFFFFFFFul;
                // The cast comes before the shift because y would otherwise be shifted as an int,
                // which a high word of 0x8000 or more overflows.
                unsigned long got = static_cast<unsigned long>(m.c.r.y) << 16 | m.c.r.d();
                // C is bit 15 of the product, the top bit of the low word. V is left out of the
                // comparison below.
                uint8_t flags = nz(static_cast<long>(r32), 32) | (r32 & 0x8000 ? CCR_C : 0);
                check(got == r32 && (m.c.r.ccr & (CCR_N | CCR_Z | CCR_C)) == flags, is_signed ? "emuls" : "emul", d, v);
            }
            // idiv / idivs: x = d / x, d = remainder
            if (v != 0) {
                m.c.r.set_d(static_cast<uint16_t>(d));
                m.c.r.x = static_cast<uint16_t>(v);
                m.run({0x18, 0x10});
                check(m.c.r.x == d / v && m.c.r.d() == d % v &&
                      ((m.c.r.ccr & CCR_Z) != 0) == (d / v == 0) && !(m.c.r.ccr & (CCR_V | CCR_C)), "idiv", d, v);
                long sd = signed_of(d, 16), sv = signed_of(v, 16);
                m.c.r.set_d(static_cast<uint16_t>(d));
                m.c.r.x = static_cast<uint16_t>(v);
                m.run({0x18, 0x15});
                // C++ division truncates toward zero and gives the remainder the sign of the
                // dividend, as idivs is expected to: -7 / 2 is -3 remainder -1.
                long q = sd / sv;
                // Reached by -32768 / -1 = 32768 alone; both operands are among the fixed values.
                // The registers are still compared there, with x expected to be 0x8000 and d to be
                // 0.
                bool overflow = q > 32767;
                // The masks turn negative results into register patterns, such as -3 into 0xFFFD.
                check((m.c.r.x == (q & 0xFFFF)) && m.c.r.d() == ((sd % sv) & 0xFFFF) &&
                      ((m.c.r.ccr & CCR_V) != 0) == overflow && ((m.c.r.ccr & CCR_N) != 0) == ((q & 0x8000) != 0),
                      "idivs", d, v);
                // ediv: y:d / x with y = 1
                m.c.r.y = 0x0001;
                m.c.r.set_d(static_cast<uint16_t>(d));
                m.c.r.x = static_cast<uint16_t>(v);
                m.run({0x11});
                long dividend = 0x10000 + d;
                // With y = 1 this happens for a divisor of 1 alone; for 2 the largest quotient is
                // 0x1FFFF / 2 = 0xFFFF, which still fits. On overflow just V is checked.
                if (dividend / v > 0xFFFF)
                    check((m.c.r.ccr & CCR_V) != 0, "ediv overflow", d, v);
                else
                    check(m.c.r.y == dividend / v && m.c.r.d() == dividend % v && !(m.c.r.ccr & CCR_V), "ediv", d, v);
                // fdiv: x = (d << 16) / x when d < x
                if (d < v) {
                    m.c.r.set_d(static_cast<uint16_t>(d));
                    m.c.r.x = static_cast<uint16_t>(v);
                    m.run({0x18, 0x11});
                    check(m.c.r.x == (d << 16) / v && m.c.r.d() == (d << 16) % v, "fdiv", d, v);
                }
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

// Every divide on a zero divisor and on overflow, and one ordinary case
// each: the result registers and the flags the instruction defines there
// (flags the manual leaves undefined are not looked at; registers shown as
// `kAny` are not either).
TEST(Cpu12Flags, DivisionsByZeroAndOverflow)
{
    // Cannot be mistaken for a real expectation: the wanted values are long, so a register of
    // 0xFFFF is 65535, not -1.
    constexpr long kAny = -1;
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        uint16_t d, x, y;       // before
        long want_d, want_x, want_y;
        uint8_t checked, want;  // flags looked at and their values
    } cases[] = {
        {"idiv", {0x18, 0x10}, 1000, 7, 0, 6, 142, 0, CCR_Z | CCR_V | CCR_C, 0},
        {"idiv zero quotient", {0x18, 0x10}, 5, 7, 0, 5, 0, 0, CCR_Z | CCR_V | CCR_C, CCR_Z},
        {"idiv by zero", {0x18, 0x10}, 1234, 0, 0, kAny, 0xFFFF, 0, CCR_Z | CCR_V | CCR_C, CCR_C},
        {"fdiv", {0x18, 0x11}, 0x4000, 0x8000, 0, 0, 0x8000, 0, CCR_Z | CCR_V | CCR_C, 0},
        {"fdiv numerator not below", {0x18, 0x11}, 0x8000, 0x8000, 0, kAny, 0xFFFF, 0, CCR_V | CCR_C, CCR_V},
        {"fdiv by zero", {0x18, 0x11}, 0x1234, 0, 0, kAny, 0xFFFF, 0, CCR_Z | CCR_V | CCR_C, CCR_V | CCR_C},
        {"fdiv zero by zero", {0x18, 0x11}, 0, 0, 0, kAny, 0xFFFF, 0, CCR_Z | CCR_V | CCR_C, CCR_V | CCR_C},
        {"idivs", {0x18, 0x15}, 0xFFF9, 2, 0, 0xFFFF, 0xFFFD, 0, NZVC, CCR_N},
        {"idivs overflow", {0x18, 0x15}, 0x8000, 0xFFFF, 0, kAny, kAny, 0, CCR_V | CCR_C, CCR_V},
        {"idivs by zero", {0x18, 0x15}, 0x1234, 0, 0, 0x1234, 0, 0, CCR_C, CCR_C},
        {"ediv", {0x11}, 0x0000, 3, 0x0001, 1, 3, 0x5555, NZVC, 0},
        {"ediv overflow", {0x11}, 0x0000, 1, 0x0001, kAny, 1, kAny, CCR_V | CCR_C, CCR_V},
        {"ediv by zero", {0x11}, 0x5678, 0, 0x1234, 0x5678, 0, 0x1234, CCR_C, CCR_C},
        // -100000 / 7 = -14285 remainder -5
        {"edivs", {0x18, 0x14}, 0x7960, 7, 0xFFFE, 0xFFFB, 7, 0xC833, NZVC, CCR_N},
        {"edivs overflow", {0x18, 0x14}, 0xFFFF, 1, 0x7FFF, kAny, 1, kAny, CCR_V | CCR_C, CCR_V},
        {"edivs overflow of -2^31 / -1", {0x18, 0x14}, 0x0000, 0xFFFF, 0x8000, kAny, 0xFFFF, kAny, CCR_V | CCR_C,
         CCR_V},
        {"edivs by zero", {0x18, 0x14}, 0x5678, 0, 0x1234, 0x5678, 0, 0x1234, CCR_C, CCR_C},
    };
    for (const Case& t : cases) {
        // Each case runs with N, Z, V and C all clear and then all set, so a right answer cannot
        // simply be left over from before.
        for (uint8_t before : {uint8_t{0x00}, uint8_t{0x0F}}) {
            // A fresh machine per run keeps one case's results out of the next.
            FlagsMachine m;
            m.c.r.set_d(t.d);
            m.c.r.x = t.x;
            m.c.r.y = t.y;
            m.c.r.ccr = before;
            m.run(t.code);
            std::string what = std::string(t.what) + (before ? " (flags set before)" : "");
            if (t.want_d != kAny) {
                EXPECT_EQ(m.c.r.d(), t.want_d) << what;
            }
            if (t.want_x != kAny) {
                EXPECT_EQ(m.c.r.x, t.want_x) << what;
            }
            if (t.want_y != kAny) {
                EXPECT_EQ(m.c.r.y, t.want_y) << what;
            }
            EXPECT_EQ(m.c.r.ccr & t.checked, t.want) << what;
            // Both starting values have the remaining bits clear, so this requires that a divide
            // sets none of them.
            EXPECT_EQ(m.c.r.ccr & ~NZVC, before & ~NZVC) << what;
        }
    }
}

// Table interpolation: y1 + (y2 - y1) * b / 256 rounded down, rising and
// falling; N and Z from the result, C when the dropped fraction is at least
// one half, V unchanged.
TEST(Cpu12Flags, TableInterpolation)
{
    struct Case {
        const char* what;
        uint8_t opcode;  // 0x3d tbl, 0x3f etbl
        // Two neighbouring entries, bytes for tbl and words with the high byte first for etbl. For
        // 0x30, 0x10 and b = 1 the exact value is 48 - 32 / 256 = 47.875: the result is 47 (0x2F),
        // and the dropped 0.875 sets C.
        std::vector<uint8_t> table;
        uint8_t b;
        // Entries count as unsigned: halfway from 0x8000 to 0 is 0x4000, where a signed reading
        // would give 0xC000.
        uint16_t result;  // a for tbl, d for etbl
        uint8_t flags;    // N Z C
    } cases[] = {
        {"tbl rising half", 0x3D, {0x10, 0x30}, 0x80, 0x20, 0},
        {"tbl rising, fraction rounds up", 0x3D, {0x10, 0x13}, 0x80, 0x11, CCR_C},
        {"tbl falling", 0x3D, {0x30, 0x10}, 0x01, 0x2F, CCR_C},
        {"tbl negative result", 0x3D, {0x90, 0xA0}, 0x00, 0x90, CCR_N},
        {"tbl zero", 0x3D, {0x00, 0x40}, 0x00, 0x00, CCR_Z},
        {"etbl rising quarter", 0x3F, {0x01, 0x00, 0x03, 0x00}, 0x40, 0x0180, 0},
        {"etbl falling", 0x3F, {0x80, 0x00, 0x00, 0x00}, 0x80, 0x4000, 0},
        {"etbl negative", 0x3F, {0xFF, 0x00, 0xFF, 0x10}, 0x80, 0xFF08, CCR_N},
    };
    for (const Case& t : cases) {
        // Running with V clear and then set shows that the instruction passes it through.
        for (uint8_t before : {uint8_t{0x00}, uint8_t{CCR_V}}) {
            FlagsMachine m;
            for (size_t i = 0; i < t.table.size(); ++i)
                m.bus.ram[0x2000 + i] = t.table[i];
            m.c.r.x = 0x2000;
            m.c.r.b = t.b;
            m.c.r.ccr = before;
            // The last byte selects 0,x, so the table is read from where x points.
            m.run({0x18, t.opcode, 0x00});
            uint16_t result = t.opcode == 0x3D ? m.c.r.a : m.c.r.d();
            EXPECT_EQ(result, t.result) << t.what;
            // Compares the whole register, so flags outside N, Z, V and C must also stay clear.
            EXPECT_EQ(m.c.r.ccr, t.flags | before) << t.what;
        }
    }
}
