// The CPU12X page-2 instructions: decoded from the assembler's tables,
// with their word arithmetic, chained compares and global accesses.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "debugger/target/cpu12_sim.h"
#include "debugger/target/cpu12x_rows.h"
#include "sim_bus.h"

namespace {

// A flat bus with a separate global space.
class GlobalBus : public FlatBus {
public:
    std::map<uint32_t, uint8_t> global;
    uint8_t global_page = 0;
    uint8_t read_global(uint32_t address) override { return global[address]; }
    void write_global(uint32_t address, uint8_t value) override { global[address] = value; }
    uint8_t gpage() override { return global_page; }
};

struct XMachine {
    GlobalBus bus;
    SimContext c;
    XMachine()
    {
        c.bus = &bus;
        c.cpu12x = c.cpu12xe = true;
        c.r.sp = 0x3F00;
        c.r.ccr = 0;
    }
    void run(std::vector<uint8_t> code)
    {
        uint16_t at = 0x1000;
        for (uint8_t b : code)
            bus.ram[at++] = b;
        bus.ram[at] = 0x00;  // bgnd
        c.r.pc = 0x1000;
        c.stop = SimStop::None;
        for (int i = 0; i < 100 && c.stop == SimStop::None; ++i)
            sim_step(c);
    }
};

}  // namespace

TEST(Cpu12x, RowsComeFromTheInstructionTables)
{
    struct {
        uint8_t opcode;
        const char* mnemonic;
        XForm form;
    } cases[] = {
        {0x8B, "addx", XForm::Imm16}, {0xBB, "addx", XForm::Extended}, {0xC3, "aded", XForm::Imm16},
        {0x87, "clrx", XForm::Inherent}, {0x62, "incw", XForm::Indexed}, {0xB6, "gldaa", XForm::Extended},
        {0x35, "btas", XForm::MaskDirect}, {0x39, "pshcw", XForm::Inherent}, {0xF7, "tstw", XForm::Extended},
    };
    for (auto& c : cases) {
        const XRow* row = cpu12x_row(c.opcode);
        ASSERT_NE(row, nullptr) << c.mnemonic;
        EXPECT_EQ(row->mnemonic, c.mnemonic);
        EXPECT_EQ(row->form, c.form) << c.mnemonic;
    }
    EXPECT_EQ(cpu12x_row(0x30), nullptr);  // still a trap opcode
    EXPECT_EQ(cpu12x_row(0x00), nullptr);  // page-2 opcodes of the CPU12 are not X rows
}

TEST(Cpu12x, WordArithmeticAndChainedCompares)
{
    XMachine m;
    m.bus.put(0x2000, {0x80, 0x00});
    m.run({
        0xCE, 0x7F, 0xFF,        // ldx #0x7fff
        0x18, 0x8B, 0x00, 0x01,  // addx #1 -> 0x8000, V and N
    });
    EXPECT_EQ(m.c.r.x, 0x8000);
    EXPECT_EQ(m.c.r.ccr & (CCR_N | CCR_V | CCR_Z | CCR_C), CCR_N | CCR_V);
    m.run({0x18, 0x72, 0x20, 0x00});  // incw 0x2000
    EXPECT_EQ(m.bus.read16(0x2000), 0x8001);
    m.run({0x18, 0x70, 0x20, 0x00});  // negw 0x2000
    EXPECT_EQ(m.bus.read16(0x2000), 0x7FFF);
    EXPECT_TRUE(m.c.r.ccr & CCR_C);
    m.run({0xCD, 0x00, 0x01, 0x18, 0x54});  // ldy #1; lsry -> 0, C
    EXPECT_EQ(m.c.r.y, 0);
    EXPECT_EQ(m.c.r.ccr & (CCR_Z | CCR_C), CCR_Z | CCR_C);

    // 32-bit compare of y:x with 0x0001:0x0000: low words subd-style, then
    // the high words with borrow; Z stays only when both words are equal.
    m.run({
        0xCE, 0x00, 0x00,        // ldx #0
        0xCD, 0x00, 0x01,        // ldy #1
        0x8E, 0x00, 0x00,        // cpx #0      Z set, C clear
        0x18, 0xC9, 0x00, 0x01,  // adey #1 -> y = 2 (carry 0); Z cleared (2 != 0)
    });
    EXPECT_EQ(m.c.r.y, 2);
    EXPECT_FALSE(m.c.r.ccr & CCR_Z);
    m.run({0xCE, 0x00, 0x05, 0x8E, 0x00, 0x04, 0x18, 0x8E, 0x00, 0x05});  // cpx #4 (Z clear); cpex #5
    EXPECT_FALSE(m.c.r.ccr & CCR_Z);  // 5 - 5 = 0 but the low part differed
    m.run({0xCE, 0x00, 0x05, 0x8E, 0x00, 0x05, 0x18, 0x8E, 0x00, 0x05});  // cpx #5 (Z); cpex #5
    EXPECT_TRUE(m.c.r.ccr & CCR_Z);
    // The additions with carry set Z from their own result: the high word
    // of a 32-bit sum is tested for zero without a compare.
    m.run({0xCE, 0x00, 0x01, 0x8E, 0x00, 0x00,  // ldx #1; cpx #0 (Z clear, C clear)
           0x18, 0x89, 0xFF, 0xFF});            // adex #0xffff -> x = 0
    EXPECT_EQ(m.c.r.x, 0);
    EXPECT_TRUE(m.c.r.ccr & CCR_Z);
}

TEST(Cpu12x, GlobalAccessesBitTestAndSetCcrwAndSys)
{
    XMachine m;
    m.bus.global_page = 0x7F;
    m.bus.global[0x7F1234] = 0x99;
    m.run({0x18, 0xB6, 0x12, 0x34});  // gldaa 0x1234 -> global 0x7f1234
    EXPECT_EQ(m.c.r.a, 0x99);
    m.run({0xCC, 0xAB, 0xCD, 0x18, 0x7C, 0x00, 0x10});  // ldd #0xabcd; gstd 0x0010
    EXPECT_EQ(m.bus.global[0x7F0010], 0xAB);
    EXPECT_EQ(m.bus.global[0x7F0011], 0xCD);
    EXPECT_EQ(m.bus.ram[0x0010], 0x00);  // not the local map

    m.bus.ram[0x0040] = 0x01;
    m.run({0x18, 0x35, 0x40, 0x80});  // btas <0x40,0x80: tests then sets
    EXPECT_EQ(m.bus.ram[0x0040], 0x81);
    EXPECT_TRUE(m.c.r.ccr & CCR_Z);

    m.c.ccr_high = 0x05;
    m.run({0x18, 0x39, 0x18, 0x38});  // pshcw; pulcw
    EXPECT_EQ(m.c.ccr_high, 0x05);
    EXPECT_EQ(m.c.r.sp, 0x3F00);

    // sys, swi and rti: the frame holds the whole condition-code word,
    // 10 bytes, the interrupt level at the lowest address.
    m.bus.put(VECTOR_SYS, {0x20, 0x00});
    m.bus.put(0x2000, {0x00});
    m.c.ccr_high = 0x03;
    m.c.r.sp = 0x3F00;
    m.run({0x18, 0xA7});  // sys
    EXPECT_EQ(m.c.r.pc, 0x2001);
    EXPECT_EQ(m.c.r.sp, 0x3F00 - 10);
    EXPECT_EQ(m.bus.ram[m.c.r.sp], 0x03);
    EXPECT_EQ(m.bus.read16(m.c.r.sp + 8), 0x1002);

    m.bus.put(VECTOR_SWI, {0x21, 0x00});
    m.bus.put(0x2100, {0x18, 0x38, 0x18, 0x39, 0x0B});  // pulcw; pshcw; rti
    m.c.r.sp = 0x3F00;
    m.c.ccr_high = 0x06;
    m.c.r.ccr = CCR_C;
    m.run({0x3F});  // swi; the handler returns to the bgnd after it
    EXPECT_EQ(m.c.r.pc, 0x1002);
    EXPECT_EQ(m.c.r.sp, 0x3F00);
    EXPECT_EQ(m.c.ccr_high, 0x06);
    EXPECT_EQ(m.c.r.ccr & (CCR_C | CCR_I), CCR_C);

    // Without the extension the same opcodes trap.
    XMachine plain;
    plain.c.cpu12x = false;
    plain.bus.put(VECTOR_TRAP, {0x30, 0x00});
    plain.bus.put(0x3000, {0x00});
    plain.run({0x18, 0x8B, 0x00, 0x01});
    EXPECT_EQ(plain.c.r.pc, 0x3001);
}

TEST(Cpu12x, ExtendedTransferPairs)
{
    XMachine m;
    m.c.r.ccr = 0xC0;  // S and X set
    m.run({
        0xCE, 0x12, 0x34,  // ldx #0x1234
        0x86, 0xAB,        // ldaa #0xab
        0xB7, 0x0D,        // tfr a,xh  -> x = 0xab34
        0xB7, 0x59,        // tfr xl,b  -> b = 0x34
        0xCC, 0x05, 0xD0,  // ldd #0x05d0
        0xB7, 0x4A,        // tfr d,ccrw -> ccrh 0x05, ccr 0xd0
    });
    EXPECT_EQ(m.c.r.x, 0xAB34);
    EXPECT_EQ(m.c.r.b, 0xD0);  // ldd came after
    EXPECT_EQ(m.c.ccr_high, 0x05);
    EXPECT_EQ(m.c.r.ccr, 0xD0);
    m.run({0x86, 0x11, 0xCD, 0x22, 0x33, 0xB7, 0x8E});  // ldaa #0x11; ldy #0x2233; exg a,yh
    EXPECT_EQ(m.c.r.a, 0x22);
    EXPECT_EQ(m.c.r.y, 0x1133);
    // sex d,x and sex d,y widen D into the pair: a negative D gives a high
    // word of ones, a positive one zeros, and D itself stays.
    struct {
        uint16_t d;
        uint8_t postbyte;
        uint16_t x, y;
    } widen[] = {{0x8001, 0x4D, 0xFFFF, 0x5555}, {0x7FFF, 0x4D, 0x0000, 0x5555},
                 {0xFFFD, 0x4E, 0x5555, 0xFFFF}, {0x1170, 0x4E, 0x5555, 0x0000}};
    for (auto& w : widen) {
        XMachine s;
        s.run({0xCE, 0x55, 0x55, 0xCD, 0x55, 0x55, 0xCC, uint8_t(w.d >> 8), uint8_t(w.d), 0xB7, w.postbyte});
        EXPECT_EQ(s.c.r.x, w.x) << std::hex << w.d;
        EXPECT_EQ(s.c.r.y, w.y) << std::hex << w.d;
        EXPECT_EQ(uint16_t(s.c.r.a << 8 | s.c.r.b), w.d);
    }
    // On the CPU12 core bit 3 is not looked at: tfr a,xh acts as tfr a,x.
    XMachine plain;
    plain.c.cpu12x = false;
    plain.run({0x86, 0x80, 0xB7, 0x0D});
    EXPECT_EQ(plain.c.r.x, 0xFF80);
}
