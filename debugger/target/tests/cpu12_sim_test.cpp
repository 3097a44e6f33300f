// Instruction semantics beyond the flag model: addressing, stack, control
// flow, interrupts, transfers, moves, the extended arithmetic and the
// fuzzy-logic group, cycle totals of both cores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/target/cpu12_sim.h"
#include "debugger/target/disassembler.h"
#include "fake_target.h"
#include "sim_bus.h"

namespace {

struct SimMachine {
    FlatBus bus;
    SimContext c;
    explicit SimMachine(bool hcs12 = true)
    {
        c.bus = &bus;
        c.hcs12 = hcs12;
        c.r.sp = 0x3F00;
        c.r.ccr = CCR_S | CCR_I;  // X clear, as after a program cleared it
    }
    void load(uint16_t at, std::vector<uint8_t> code)
    {
        for (uint8_t b : code)
            bus.ram[at++] = b;
    }
    // Runs from `at` until bgnd; returns the number of instructions.
    int run(uint16_t at, int limit = 1000)
    {
        c.r.pc = at;
        c.stop = SimStop::None;
        int count = 0;
        while (c.stop == SimStop::None && count < limit) {
            sim_step(c);
            ++count;
        }
        return count;
    }
};

}  // namespace

TEST(Cpu12Sim, IndexedAddressingUpdatesIndexRegisters)
{
    SimMachine m;
    m.bus.put(0x2000, {0x11, 0x22, 0x33, 0x44});
    m.bus.put(0x2100, {0x20, 0x02});  // pointer to 0x2002
    m.load(0x1000, {
        0xCE, 0x20, 0x00,        // ldx #0x2000
        0xA6, 0x30,              // ldaa 1,x+    a = 0x11, x = 0x2001
        0xE6, 0x20,              // ldab 1,+x    x = 0x2002, b = 0x33
        0xCD, 0x21, 0x00,        // ldy #0x2100
        0x18, 0x06,              // aba
        0x6A, 0xEB, 0x01, 0x00,  // staa [256,y]?  -> staa [0x0100,y] writes at (0x2200) pointer
        0x00,
    });
    m.bus.put(0x2200, {0x20, 0x03});
    m.run(0x1000);
    EXPECT_EQ(m.c.r.x, 0x2002);
    EXPECT_EQ(m.c.r.b, 0x33);
    EXPECT_EQ(m.c.r.a, 0x44);
    EXPECT_EQ(m.bus.ram[0x2003], 0x44);

    // accumulator offset, [d,x], PC-relative and pre-decrement on s
    SimMachine n;
    n.bus.put(0x2010, {0x5A});
    n.bus.put(0x2400, {0x20, 0x10});
    n.load(0x1000, {
        0xCE, 0x20, 0x00,  // ldx #0x2000
        0x86, 0x10,        // ldaa #0x10
        0xE6, 0xE4,        // ldab a,x      b = [0x2010] = 0x5A
        0xCC, 0x04, 0x00,  // ldd #0x0400
        0xA6, 0xE7,        // ldaa [d,x]    a = [[0x2400]] = [0x2010]
        0x6A, 0xAF,        // staa 1,-s
        0xE6, 0xC2,        // ldab 2,pc     b = byte at next instruction + 2
        0x00, 0xA7, 0x77,
    });
    n.run(0x1000);
    EXPECT_EQ(n.c.r.a, 0x5A);
    EXPECT_EQ(n.c.r.sp, 0x3EFF);
    EXPECT_EQ(n.bus.ram[0x3EFF], 0x5A);
    EXPECT_EQ(n.c.r.b, 0x77);
}

TEST(Cpu12Sim, SubroutinesCallsAndPages)
{
    SimMachine m;
    m.load(0x1000, {
        0x16, 0x11, 0x00,        // jsr 0x1100
        0x07, 0x10,              // bsr +16 -> 0x1015
        0x4A, 0x90, 0x00, 0x3C,  // call 0x9000, page 0x3c
        0x00,                    // bgnd
    });
    m.load(0x1100, {0x86, 0x01, 0x3D});        // ldaa #1; rts
    m.load(0x1015, {0xC6, 0x02, 0x3D});        // ldab #2; rts
    m.load(0x9000, {0xCE, 0x00, 0x03, 0x0A});  // ldx #3; rtc
    m.bus.page = 0x30;
    m.run(0x1000);
    EXPECT_EQ(m.c.r.a, 1);
    EXPECT_EQ(m.c.r.b, 2);
    EXPECT_EQ(m.c.r.x, 3);
    EXPECT_EQ(m.bus.page, 0x30);  // restored by rtc
    EXPECT_EQ(m.c.r.sp, 0x3F00);
    EXPECT_EQ(m.c.r.pc, 0x100A);  // after bgnd
    EXPECT_EQ(m.c.stop, SimStop::Background);
}

TEST(Cpu12Sim, InterruptsStackAndReturn)
{
    SimMachine m;
    m.bus.put(VECTOR_SWI, {0x20, 0x00});
    m.bus.put(VECTOR_TRAP, {0x21, 0x00});
    m.load(0x2000, {0x0B});  // swi handler: rti
    m.load(0x2100, {0x0B});  // trap handler: rti
    m.load(0x1000, {
        0x86, 0xA1, 0xC6, 0xB2, 0xCE, 0x12, 0x34, 0xCD, 0x56, 0x78,  // a b x y
        0x3F,        // swi
        0x18, 0x30,  // unimplemented page-2 opcode -> trap
        0x00,
    });
    m.c.r.pc = 0x1000;
    for (int i = 0; i < 5; ++i)
        sim_step(m.c);
    EXPECT_EQ(m.c.r.pc, 0x2000);
    EXPECT_EQ(m.c.r.sp, 0x3F00 - 9);
    uint16_t sp = m.c.r.sp;
    EXPECT_EQ(m.bus.ram[sp], CCR_S | CCR_I);  // ccr before swi
    EXPECT_EQ(m.bus.ram[sp + 1], 0xB2);
    EXPECT_EQ(m.bus.ram[sp + 2], 0xA1);
    EXPECT_EQ(m.bus.read16(sp + 3), 0x1234);
    EXPECT_EQ(m.bus.read16(sp + 5), 0x5678);
    EXPECT_EQ(m.bus.read16(sp + 7), 0x100B);
    EXPECT_TRUE(m.c.r.ccr & CCR_I);
    sim_step(m.c);  // rti
    EXPECT_EQ(m.c.r.pc, 0x100B);
    EXPECT_EQ(m.c.r.sp, 0x3F00);
    sim_step(m.c);  // trap
    EXPECT_EQ(m.c.r.pc, 0x2100);
    EXPECT_EQ(m.bus.read16(m.c.r.sp + 7), 0x100D);
    sim_step(m.c);
    sim_step(m.c);
    EXPECT_EQ(m.c.stop, SimStop::Background);
}

TEST(Cpu12Sim, XBitCannotBeSetBySoftware)
{
    SimMachine m;
    m.c.r.ccr = 0;
    m.load(0x1000, {0x86, 0xFF, 0xB7, 0x02, 0x14, 0x40, 0x00});  // ldaa #ff; tfr a,ccr; orcc #0x40
    m.run(0x1000);
    EXPECT_EQ(m.c.r.ccr, 0xBF);
    m.c.r.ccr = 0xFF;
    m.load(0x1000, {0x10, 0xBF, 0x00});  // andcc #0xbf clears it
    m.run(0x1000);
    EXPECT_EQ(m.c.r.ccr, 0xBF);
}

TEST(Cpu12Sim, TransfersExchangesAndLoops)
{
    SimMachine m;
    m.load(0x1000, {
        0x86, 0x80,        // ldaa #0x80
        0xB7, 0x05,        // sex a,x     x = 0xff80
        0xCD, 0x12, 0x34,  // ldy #0x1234
        0xB7, 0x16,        // tfr b?,y -> tfr b,y (b = 0) y = 0
        0xCE, 0xAB, 0xCD,  // ldx #0xabcd
        0xB7, 0xC5,        // exg d,x
        0x00,
    });
    m.c.r.b = 0;
    m.run(0x1000);
    EXPECT_EQ(m.c.r.y, 0x0000);
    EXPECT_EQ(m.c.r.d(), 0xABCD);
    EXPECT_EQ(m.c.r.x, 0x8000);

    // loop: dbne b counts 5 times, ibne x until zero from 0xfffd
    m.load(0x1000, {
        0xC6, 0x05,        // ldab #5
        0x86, 0x00,        // ldaa #0
        0x42,              // inca
        0x04, 0x31, 0xFC,  // dbne b,-4
        0xCE, 0xFF, 0xFD,  // ldx #0xfffd
        0x04, 0xB5, 0xFD,  // ibne x,-3
        0x00,
    });
    m.run(0x1000);
    EXPECT_EQ(m.c.r.a, 5);
    EXPECT_EQ(m.c.r.b, 0);
    EXPECT_EQ(m.c.r.x, 0);
}

// Transfers and exchanges between an 8-bit and a 16-bit register, every
// pair of the exchange table: with the 8-bit register first the 16-bit one
// gets $00:r1; with the 16-bit register first r1 gets r2 with a high byte of
// $00 for a and $FF for b and ccr. Transfers from 8 to 16 bits sign-extend.
// The same on the CPU12X core.
TEST(Cpu12Sim, TransfersAndExchangesOfMixedSizes)
{
    struct Case {
        const char* text;
        uint8_t postbyte;
        uint8_t a, b, ccr;
        uint16_t x, y, sp;
    } cases[] = {
        // before:                    a     b     ccr   x       y       sp
        {"exg a,b", 0x81, 0x34, 0x12, 0x81, 0x5688, 0x9A9B, 0x3E20},
        {"exg x,y", 0xD6, 0x12, 0x34, 0x81, 0x9A9B, 0x5688, 0x3E20},
        {"exg a,d", 0x84, 0x00, 0x12, 0x81, 0x5688, 0x9A9B, 0x3E20},
        {"exg a,x", 0x85, 0x88, 0x34, 0x81, 0x0012, 0x9A9B, 0x3E20},
        {"exg a,y", 0x86, 0x9B, 0x34, 0x81, 0x5688, 0x0012, 0x3E20},
        {"exg a,sp", 0x87, 0x20, 0x34, 0x81, 0x5688, 0x9A9B, 0x0012},
        {"exg b,d", 0x94, 0x00, 0x34, 0x81, 0x5688, 0x9A9B, 0x3E20},
        {"exg b,x", 0x95, 0x12, 0x88, 0x81, 0x0034, 0x9A9B, 0x3E20},
        {"exg b,y", 0x96, 0x12, 0x9B, 0x81, 0x5688, 0x0034, 0x3E20},
        {"exg b,sp", 0x97, 0x12, 0x20, 0x81, 0x5688, 0x9A9B, 0x0034},
        {"exg ccr,d", 0xA4, 0x00, 0x81, 0x34, 0x5688, 0x9A9B, 0x3E20},
        {"exg ccr,x", 0xA5, 0x12, 0x34, 0x88, 0x0081, 0x9A9B, 0x3E20},
        {"exg ccr,y", 0xA6, 0x12, 0x34, 0x9B, 0x5688, 0x0081, 0x3E20},
        {"exg ccr,sp", 0xA7, 0x12, 0x34, 0x20, 0x5688, 0x9A9B, 0x0081},
        {"exg d,a", 0xC0, 0x34, 0x12, 0x81, 0x5688, 0x9A9B, 0x3E20},
        {"exg d,b", 0xC1, 0xFF, 0x34, 0x81, 0x5688, 0x9A9B, 0x3E20},
        {"exg d,ccr", 0xC2, 0xFF, 0x81, 0x34, 0x5688, 0x9A9B, 0x3E20},
        {"exg x,a", 0xD0, 0x88, 0x34, 0x81, 0x0012, 0x9A9B, 0x3E20},
        {"exg x,b", 0xD1, 0x12, 0x88, 0x81, 0xFF34, 0x9A9B, 0x3E20},
        {"exg x,ccr", 0xD2, 0x12, 0x34, 0x88, 0xFF81, 0x9A9B, 0x3E20},
        {"exg y,a", 0xE0, 0x9B, 0x34, 0x81, 0x5688, 0x0012, 0x3E20},
        {"exg y,b", 0xE1, 0x12, 0x9B, 0x81, 0x5688, 0xFF34, 0x3E20},
        {"exg y,ccr", 0xE2, 0x12, 0x34, 0x9B, 0x5688, 0xFF81, 0x3E20},
        {"exg sp,a", 0xF0, 0x20, 0x34, 0x81, 0x5688, 0x9A9B, 0x0012},
        {"exg sp,b", 0xF1, 0x12, 0x20, 0x81, 0x5688, 0x9A9B, 0xFF34},
        {"exg sp,ccr", 0xF2, 0x12, 0x34, 0x20, 0x5688, 0x9A9B, 0xFF81},
        {"sex a,x", 0x05, 0x12, 0x34, 0x81, 0x0012, 0x9A9B, 0x3E20},
        {"sex ccr,y", 0x26, 0x12, 0x34, 0x81, 0x5688, 0xFF81, 0x3E20},
        {"tfr x,a", 0x50, 0x88, 0x34, 0x81, 0x5688, 0x9A9B, 0x3E20},
        {"tfr d,b", 0x41, 0x12, 0x34, 0x81, 0x5688, 0x9A9B, 0x3E20},
        {"tfr y,ccr", 0x62, 0x12, 0x34, 0x9B, 0x5688, 0x9A9B, 0x3E20},
        {"tfr sp,d", 0x74, 0x3E, 0x20, 0x81, 0x5688, 0x9A9B, 0x3E20},
    };
    for (bool cpu12x : {false, true}) {
        for (const Case& t : cases) {
            SimMachine m;
            m.c.cpu12x = cpu12x;
            m.c.r.a = 0x12;
            m.c.r.b = 0x34;
            m.c.r.ccr = 0x81;  // X clear: no value below sets it
            m.c.r.x = 0x5688;
            m.c.r.y = 0x9A9B;
            m.c.r.sp = 0x3E20;
            m.load(0x1000, {0xB7, t.postbyte});
            m.c.r.pc = 0x1000;
            sim_step(m.c);
            std::string what = std::string(t.text) + (cpu12x ? " cpu12x" : "");
            EXPECT_EQ(m.c.r.a, t.a) << what;
            EXPECT_EQ(m.c.r.b, t.b) << what;
            EXPECT_EQ(m.c.r.ccr, t.ccr) << what;
            EXPECT_EQ(m.c.r.x, t.x) << what;
            EXPECT_EQ(m.c.r.y, t.y) << what;
            EXPECT_EQ(m.c.r.sp, t.sp) << what;
            EXPECT_EQ(m.c.r.pc, 0x1002) << what;
        }
    }
}

TEST(Cpu12Sim, MovesAndBitOperations)
{
    SimMachine m;
    m.bus.put(0x2000, {0xAA, 0xBB, 0xCC});
    m.load(0x1000, {
        0xCE, 0x30, 0x00,                    // ldx #0x3000
        0x18, 0x0B, 0x5C, 0x21, 0x00,        // movb #0x5c,0x2100
        0x18, 0x00, 0x30, 0x12, 0x34,        // movw #0x1234,1,x+... postbyte first: 0x30 = 1,x+
        0x18, 0x09, 0x00, 0x20, 0x00,        // movb 0x2000,0,x
        0x18, 0x04, 0x20, 0x01, 0x21, 0x10,  // movw 0x2001,0x2110
        0x4C, 0x21, 0x03,                    // bset <0x21? direct 0x21: set bits 0x03
        0x1D, 0x21, 0x00, 0x0C,              // bclr 0x2100,0x0c
        0x1E, 0x21, 0x00, 0x50, 0x02,        // brset 0x2100,0x50,+2
        0x86, 0x01,                          // ldaa #1 (skipped)
        0x00,
    });
    m.c.r.a = 0;
    m.run(0x1000);
    EXPECT_EQ(m.bus.ram[0x3000], 0x12);  // low byte overwritten by the next move
    EXPECT_EQ(m.c.r.x, 0x3001);
    EXPECT_EQ(m.bus.ram[0x3001], 0xAA);
    EXPECT_EQ(m.bus.read16(0x2110), 0xBBCC);
    EXPECT_EQ(m.bus.ram[0x0021], 0x03);
    EXPECT_EQ(m.bus.ram[0x2100], 0x50);
    EXPECT_EQ(m.c.r.a, 0);
}

TEST(Cpu12Sim, ExtendedArithmetic)
{
    SimMachine m;
    // emacs: (x) * (y) + (0x2100) -> 0x2100
    m.bus.put(0x2000, {0xFF, 0xFE});  // -2
    m.bus.put(0x2002, {0x01, 0x00});  // 256
    m.bus.put(0x2100, {0x00, 0x00, 0x01, 0x00});
    m.load(0x1000, {0xCE, 0x20, 0x00, 0xCD, 0x20, 0x02, 0x18, 0x12, 0x21, 0x00, 0x00});
    m.run(0x1000);
    EXPECT_EQ(m.bus.read16(0x2100), 0xFFFF);
    EXPECT_EQ(m.bus.read16(0x2102), 0xFF00);  // 256 - 512 = -256
    EXPECT_TRUE(m.c.r.ccr & CCR_N);

    // tbl / etbl interpolation with b = 0x80 (one half)
    m.bus.put(0x2200, {0x10, 0x30, 0x01, 0x00, 0x03, 0x00});
    m.load(0x1000, {0xCE, 0x22, 0x00, 0xC6, 0x80, 0x18, 0x3D, 0x00, 0x00});
    m.run(0x1000);
    EXPECT_EQ(m.c.r.a, 0x20);
    m.load(0x1000, {0xCE, 0x22, 0x02, 0xC6, 0x40, 0x18, 0x3F, 0x00, 0x00});
    m.run(0x1000);
    EXPECT_EQ(m.c.r.d(), 0x0180);

    // maxa, emind, minm
    m.bus.put(0x2300, {0x70, 0x12, 0x34});
    m.load(0x1000, {0xCE, 0x23, 0x00, 0x86, 0x20, 0x18, 0x18, 0x00,  // maxa 0,x
                    0xCC, 0x20, 0x00, 0x18, 0x1B, 0x01,               // emind 1,x -> 0x1234
                    0x86, 0x05, 0x18, 0x1D, 0x00, 0x00});             // minm 0,x -> 5
    m.run(0x1000);
    EXPECT_EQ(m.c.r.b, 0x34);  // d took the smaller word; a was loaded again after
    EXPECT_EQ(m.bus.ram[0x2300], 0x05);
    // daa after 0x19 + 0x28 = 0x47
    m.load(0x1000, {0x86, 0x19, 0x8B, 0x28, 0x18, 0x07, 0x00});
    m.run(0x1000);
    EXPECT_EQ(m.c.r.a, 0x47);
    m.load(0x1000, {0x86, 0x99, 0x8B, 0x01, 0x18, 0x07, 0x00});
    m.run(0x1000);
    EXPECT_EQ(m.c.r.a, 0x00);
    EXPECT_TRUE(m.c.r.ccr & CCR_C);
}

TEST(Cpu12Sim, FuzzyLogic)
{
    SimMachine m;
    // mem: trapezoid 0x20..0x80 with slopes 4 and 2, input 0x28 -> grade 0x20
    m.bus.put(0x2000, {0x20, 0x80, 0x04, 0x02});
    m.load(0x1000, {0xCE, 0x20, 0x00, 0xCD, 0x21, 0x00, 0x86, 0x28, 0x01, 0x00});
    m.run(0x1000);
    EXPECT_EQ(m.bus.ram[0x2100], 0x20);
    EXPECT_EQ(m.c.r.x, 0x2004);
    EXPECT_EQ(m.c.r.y, 0x2101);

    // rev: rule "in0 and in1 -> out0": out0 = max(out0, min(in0, in1))
    m.bus.put(0x2200, {0x40, 0x30, 0x00});  // in0, in1, out0 at y + 0..2
    m.bus.put(0x2300, {0x00, 0x01, 0xFE, 0x02, 0xFE, 0xFF});
    m.load(0x1000, {0xCE, 0x23, 0x00, 0xCD, 0x22, 0x00, 0x86, 0xFF, 0x10, 0xFD, 0x18, 0x3A, 0x00});
    m.run(0x1000);
    EXPECT_EQ(m.bus.ram[0x2202], 0x30);

    // wav over two elements: sum(s*f) = 0x10*2 + 0x20*3 = 0x80, sum(f) = 5
    m.bus.put(0x2400, {0x10, 0x20});
    m.bus.put(0x2500, {0x02, 0x03});
    m.load(0x1000, {0xCE, 0x24, 0x00, 0xCD, 0x25, 0x00, 0xC6, 0x02, 0x18, 0x3C, 0x00});
    m.run(0x1000);
    EXPECT_EQ(m.c.r.d(), 0x0080);
    EXPECT_EQ(m.c.r.y, 0x0000);
    EXPECT_EQ(m.c.r.x, 5);
}

// Bus-cycle totals of short sequences counted by hand from the access
// details of both cores.
TEST(Cpu12Sim, CycleTotals)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        int hc12, hcs12;
    } cases[] = {
        // ldaa #1 (1) staa 0x2000 (3) ldd 0x2000 (3) std 0,x (2) nop (1)
        {"loads and stores", {0x86, 0x01, 0x7A, 0x20, 0x00, 0xFC, 0x20, 0x00, 0x6C, 0x00, 0xA7}, 10, 10},
        // ldab #3 (1), loop: decb (1) bne taken twice (3+3), not taken once (1)
        {"counted loop", {0xC6, 0x03, 0x53, 0x26, 0xFD}, 11, 11},
        // jsr ext (4) to rts (5)
        {"call and return", {0x16, 0x10, 0x04, 0x00, 0x3D}, 9, 9},
        // emul (3), ediv (11), idiv (12)
        {"multiply divide", {0x13, 0x11, 0x18, 0x10}, 26, 26},
        // movw ext->ext (6), movb #->ext (4), bset dir (4)
        {"moves", {0x18, 0x04, 0x20, 0x00, 0x20, 0x02, 0x18, 0x0B, 0x01, 0x20, 0x04, 0x4C, 0x40, 0x01}, 14, 14},
        // call ext (HC12 8 / HCS12 7) and rtc (HC12 7 / HCS12 6)
        {"paged call", {0x4A, 0x10, 0x05, 0x30, 0x00, 0x0A}, 15, 13},
        // mul (HC12 3 / HCS12 1), ldaa [d,x] (6)
        {"mul and indirect", {0x12, 0xA6, 0xE7}, 9, 7},
    };
    for (const Case& c : cases) {
        for (bool hcs12 : {false, true}) {
            SimMachine m(hcs12);
            m.load(0x1000, c.code);
            m.bus.put(0x1000 + static_cast<uint16_t>(c.code.size()), {0x00});
            m.c.r.x = 0x2000;
            m.c.r.y = 1;
            m.c.r.set_d(0x0010);
            m.run(0x1000);
            uint64_t bgnd_cycles = 5;
            EXPECT_EQ(m.c.cycles - bgnd_cycles, static_cast<uint64_t>(hcs12 ? c.hcs12 : c.hc12))
                << c.what << (hcs12 ? " hcs12" : " hc12");
        }
    }
}

// The bus cycles of one instruction on each core, as the access details of
// the CPU12 reference give them: representative rows of every addressing
// mode and each indexed variant (short, 9-bit, 16-bit, [d,r], [n16,r]),
// taken and not taken branches, all twelve moves and the trap.
TEST(Cpu12Sim, CyclesOfEachAddressingMode)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        int hc12, hcs12;
        uint8_t ccr = CCR_S | CCR_I;
    } cases[] = {
        // inherent
        {"nop", {0xA7}, 1, 1}, {"aba", {0x18, 0x06}, 2, 2}, {"daa", {0x18, 0x07}, 3, 3},
        {"mul", {0x12}, 3, 1}, {"emul", {0x13}, 3, 3}, {"emuls", {0x18, 0x13}, 3, 3},
        {"ediv", {0x11}, 11, 11}, {"edivs", {0x18, 0x14}, 12, 12}, {"idiv", {0x18, 0x10}, 12, 12},
        {"fdiv", {0x18, 0x11}, 12, 12}, {"idivs", {0x18, 0x15}, 12, 12},
        {"psha", {0x36}, 2, 2}, {"pshd", {0x3B}, 2, 2}, {"pula", {0x32}, 3, 3}, {"puld", {0x3A}, 3, 3},
        {"rts", {0x3D}, 5, 5}, {"rtc", {0x0A}, 7, 6}, {"rti", {0x0B}, 8, 8}, {"swi", {0x3F}, 9, 9},
        {"bgnd", {0x00}, 5, 5}, {"wai", {0x3E}, 7, 7}, {"stop disabled", {0x18, 0x3E}, 2, 2},
        {"tfr", {0xB7, 0x45}, 1, 1}, {"exg", {0xB7, 0xC5}, 1, 1}, {"mem", {0x01}, 5, 5},
        {"trap", {0x18, 0x30}, 11, 10},
        // immediate
        {"ldaa #", {0x86, 0x01}, 1, 1}, {"ldd #", {0xCC, 0x12, 0x34}, 2, 2}, {"andcc", {0x10, 0xFE}, 1, 1},
        // direct
        {"ldaa dir", {0x96, 0x40}, 3, 3}, {"staa dir", {0x5A, 0x40}, 2, 2}, {"std dir", {0x5C, 0x40}, 2, 2},
        {"jsr dir", {0x17, 0x40}, 4, 4}, {"bset dir", {0x4C, 0x40, 0x01}, 4, 4},
        {"brset dir", {0x4E, 0x40, 0x01, 0x00}, 4, 4},
        // extended
        {"ldaa ext", {0xB6, 0x20, 0x00}, 3, 3}, {"staa ext", {0x7A, 0x20, 0x00}, 3, 3},
        {"inc ext", {0x72, 0x20, 0x00}, 4, 4}, {"clr ext", {0x79, 0x20, 0x00}, 3, 3},
        {"jmp ext", {0x06, 0x20, 0x00}, 3, 3}, {"jsr ext", {0x16, 0x20, 0x00}, 4, 4},
        {"bclr ext", {0x1D, 0x20, 0x00, 0x01}, 4, 4}, {"brclr ext", {0x1F, 0x20, 0x00, 0x01, 0x00}, 5, 5},
        {"call ext", {0x4A, 0x20, 0x00, 0x30}, 8, 7}, {"emacs", {0x18, 0x12, 0x20, 0x00}, 13, 13},
        // indexed: short forms, 9-bit, 16-bit, [d,r], [n16,r]
        {"ldaa 0,x", {0xA6, 0x00}, 3, 3}, {"ldaa 1,x+", {0xA6, 0x30}, 3, 3}, {"ldaa a,x", {0xA6, 0xE4}, 3, 3},
        {"ldaa 16,x", {0xA6, 0xE0, 0x10}, 3, 3}, {"ldaa 256,x", {0xA6, 0xE2, 0x01, 0x00}, 4, 4},
        {"ldaa [d,x]", {0xA6, 0xE7}, 6, 6}, {"ldaa [16,x]", {0xA6, 0xE3, 0x00, 0x10}, 6, 6},
        {"ldd [16,x]", {0xEC, 0xE3, 0x00, 0x10}, 6, 6},
        {"staa 0,x", {0x6A, 0x00}, 2, 2}, {"staa 16,x", {0x6A, 0xE0, 0x10}, 3, 3},
        {"staa 256,x", {0x6A, 0xE2, 0x01, 0x00}, 3, 3}, {"staa [d,x]", {0x6A, 0xE7}, 5, 4},
        {"staa [16,x]", {0x6A, 0xE3, 0x00, 0x10}, 5, 4},
        {"inc 0,x", {0x62, 0x00}, 3, 3}, {"inc 16,x", {0x62, 0xE0, 0x10}, 4, 4},
        {"inc 256,x", {0x62, 0xE2, 0x01, 0x00}, 5, 5}, {"inc [d,x]", {0x62, 0xE7}, 6, 6},
        {"inc [16,x]", {0x62, 0xE3, 0x00, 0x10}, 6, 6},
        {"leax 0,x", {0x1A, 0x00}, 2, 2}, {"leax 16,x", {0x1A, 0xE0, 0x10}, 2, 2},
        {"leax 256,x", {0x1A, 0xE2, 0x01, 0x00}, 2, 2},
        {"jmp 0,x", {0x05, 0x00}, 3, 3}, {"jmp 256,x", {0x05, 0xE2, 0x01, 0x00}, 4, 4},
        {"jmp [d,x]", {0x05, 0xE7}, 6, 6}, {"jsr 0,x", {0x15, 0x00}, 4, 4}, {"jsr [d,x]", {0x15, 0xE7}, 7, 7},
        {"call 0,x", {0x4B, 0x00, 0x30}, 8, 7}, {"call [d,x]", {0x4B, 0xE7}, 10, 10},
        {"bset 0,x", {0x0C, 0x00, 0x01}, 4, 4}, {"bset 16,x", {0x0C, 0xE0, 0x10, 0x01}, 4, 4},
        {"bset 256,x", {0x0C, 0xE2, 0x01, 0x00, 0x01}, 5, 6},
        {"brset 0,x", {0x0E, 0x00, 0x01, 0x00}, 4, 4}, {"brset 16,x", {0x0E, 0xE0, 0x10, 0x01, 0x00}, 6, 5},
        {"brset 256,x", {0x0E, 0xE2, 0x01, 0x00, 0x01, 0x00}, 8, 6},
        {"maxa 0,x", {0x18, 0x18, 0x00}, 4, 4}, {"maxa 16,x", {0x18, 0x18, 0xE0, 0x10}, 4, 4},
        {"maxa 256,x", {0x18, 0x18, 0xE2, 0x01, 0x00}, 5, 5}, {"maxa [d,x]", {0x18, 0x18, 0xE7}, 7, 7},
        {"maxm 0,x", {0x18, 0x1C, 0x00}, 4, 4}, {"maxm 16,x", {0x18, 0x1C, 0xE0, 0x10}, 5, 5},
        {"maxm 256,x", {0x18, 0x1C, 0xE2, 0x01, 0x00}, 6, 6}, {"maxm [16,x]", {0x18, 0x1C, 0xE3, 0x00, 0x10}, 7, 7},
        {"tbl", {0x18, 0x3D, 0x00}, 8, 6}, {"etbl", {0x18, 0x3F, 0x00}, 10, 10},
        // relative
        {"bra", {0x20, 0x00}, 3, 3}, {"brn", {0x21, 0x00}, 1, 1}, {"bsr", {0x07, 0x00}, 4, 4},
        {"beq taken", {0x27, 0x00}, 3, 3, CCR_Z}, {"beq not taken", {0x27, 0x00}, 1, 1, 0},
        {"lbeq taken", {0x18, 0x27, 0x00, 0x00}, 4, 4, CCR_Z}, {"lbeq not taken", {0x18, 0x27, 0x00, 0x00}, 3, 3, 0},
        {"lbra", {0x18, 0x20, 0x00, 0x00}, 4, 4},
        {"dbne x taken", {0x04, 0x35, 0x00}, 3, 3}, {"dbeq x not taken", {0x04, 0x15, 0x00}, 3, 3},
        // moves
        {"movb #,ext", {0x18, 0x0B, 0x01, 0x20, 0x00}, 4, 4}, {"movb #,idx", {0x18, 0x08, 0x00, 0x01}, 4, 4},
        {"movb ext,ext", {0x18, 0x0C, 0x20, 0x00, 0x20, 0x02}, 6, 6},
        {"movb ext,idx", {0x18, 0x09, 0x00, 0x20, 0x00}, 5, 5}, {"movb idx,ext", {0x18, 0x0D, 0x00, 0x20, 0x00}, 5, 5},
        {"movb idx,idx", {0x18, 0x0A, 0x00, 0x02}, 5, 5},
        {"movw #,ext", {0x18, 0x03, 0x00, 0x01, 0x20, 0x00}, 5, 5}, {"movw #,idx", {0x18, 0x00, 0x00, 0x00, 0x01}, 4, 4},
        {"movw ext,ext", {0x18, 0x04, 0x20, 0x00, 0x20, 0x02}, 6, 6},
        {"movw ext,idx", {0x18, 0x01, 0x00, 0x20, 0x00}, 5, 5}, {"movw idx,ext", {0x18, 0x05, 0x00, 0x20, 0x00}, 5, 5},
        {"movw idx,idx", {0x18, 0x02, 0x00, 0x02}, 5, 5},
    };
    for (const Case& t : cases) {
        for (bool hcs12 : {false, true}) {
            SimMachine m(hcs12);
            m.load(0x1000, t.code);
            m.c.r.ccr = t.ccr;
            m.c.r.x = 0x2000;
            m.c.r.y = 0x2100;
            m.c.r.set_d(0x0010);
            m.c.r.pc = 0x1000;
            sim_step(m.c);
            EXPECT_EQ(m.c.cycles, static_cast<uint64_t>(hcs12 ? t.hcs12 : t.hc12)) << t.what << (hcs12 ? " hcs12" : " hc12");
        }
    }
}

// Code that changes itself runs as written at each step, wherever it lies:
// in one block of host memory, across two blocks, or in memory the bus
// serves only through its slow accesses. The loop increments the immediate
// operand of its own ldaa; then a move turns the following nop into inca.
TEST(Cpu12Sim, SelfModifyingCodeWhereverItLies)
{
    // A bus whose block 0x0800-0x0bff has no host memory.
    class SlowBlockBus : public FlatBus {
    public:
        SlowBlockBus()
        {
            read_blocks[2] = nullptr;
            write_blocks[2] = nullptr;
        }
    };
    auto program = [](uint16_t b) {
        auto high = [](int address) { return static_cast<uint8_t>(address >> 8); };
        auto low = [](int address) { return static_cast<uint8_t>(address); };
        return std::vector<uint8_t>{
            0xCE, high(b + 6), low(b + 6),                     // ldx #b+6 (the ldaa operand)
            0xC6, 0x05,                                        // ldab #5
            0x86, 0x00,                                        // loop: ldaa #0
            0x62, 0x00,                                        // inc 0,x
            0x04, 0x31, 0xF9,                                  // dbne b,loop
            0x18, 0x0B, 0x42, high(b + 17), low(b + 17),       // movb #0x42,b+17
            0xA7,                                              // nop, then inca
            0x00,                                              // bgnd
        };
    };
    for (uint16_t base : {0x2000, 0x23F8, 0x0800, 0x0BF9}) {
        SlowBlockBus bus;
        SimContext c;
        c.bus = &bus;
        c.r.sp = 0x3F00;
        for (bool hcs12 : {false, true}) {
            c.hcs12 = hcs12;
            c.cycles = 0;
            c.stop = SimStop::None;
            std::vector<uint8_t> code = program(base);
            for (size_t i = 0; i < code.size(); ++i)
                bus.ram[base + i] = code[i];
            c.r.pc = base;
            uint64_t steps = sim_run(c, 1000);
            EXPECT_EQ(c.stop, SimStop::Background) << std::hex << base;
            EXPECT_EQ(steps, 20u) << std::hex << base;
            EXPECT_EQ(c.r.a, 5) << std::hex << base;
            EXPECT_EQ(bus.ram[base + 6], 5) << std::hex << base;
            EXPECT_EQ(bus.ram[base + 17], 0x42) << std::hex << base;
            EXPECT_EQ(c.cycles, 48u) << std::hex << base;  // 2 + 1 + 5 * (1 + 3 + 3) + 4 + 1 + 5
        }
    }
}

TEST(Cpu12Sim, WaitStatesOfTheMemoryMap)
{
    SimMachine m;
    m.c.memory_map = {{0x2000, 0x2FFF, 1}};
    // ldd 0x2000 (3 cycles, one word read with one wait state), ldd 0x2001
    // (odd word on the narrow bus: one more access with its wait state)
    m.load(0x1000, {0xFC, 0x20, 0x00});
    m.c.r.pc = 0x1000;
    sim_step(m.c);
    EXPECT_EQ(m.c.cycles, 4u);
    m.load(0x1000, {0xFC, 0x20, 0x01});
    m.c.r.pc = 0x1000;
    m.c.cycles = 0;
    sim_step(m.c);
    EXPECT_EQ(m.c.cycles, 6u);
    // A move reads one range and writes another: each access pays its own.
    struct {
        uint16_t from, to;
        uint64_t cycles;
    } moves[] = {{0x2000, 0x3000, 7}, {0x3000, 0x2000, 7}, {0x3000, 0x3002, 6}, {0x2000, 0x2002, 8}};
    for (auto& move : moves) {
        m.load(0x1000, {0x18, 0x0C, static_cast<uint8_t>(move.from >> 8), static_cast<uint8_t>(move.from),
                        static_cast<uint8_t>(move.to >> 8), static_cast<uint8_t>(move.to)});  // movb ext,ext
        m.c.r.pc = 0x1000;
        m.c.cycles = 0;
        sim_step(m.c);
        EXPECT_EQ(m.c.cycles, move.cycles) << std::hex << move.from << " -> " << move.to;
    }
    // tbl has one pattern for every indexed form: a 9-bit offset still pays
    // for its word read (6 cycles and one wait state).
    m.c.r.x = 0x2000;
    m.load(0x1000, {0x18, 0x3D, 0xE0, 0x10});  // tbl 16,x
    m.c.r.pc = 0x1000;
    m.c.cycles = 0;
    sim_step(m.c);
    EXPECT_EQ(m.c.cycles, 7u);
    // Stack accesses: pshd into the slow range at an odd address costs
    // the wait state and the extra access.
    m.c.r.sp = 0x2101;
    m.load(0x1000, {0x3B});
    m.c.r.pc = 0x1000;
    m.c.cycles = 0;
    sim_step(m.c);
    EXPECT_EQ(m.c.cycles, 2u + 1 + 2);  // "OS": word at 0x20ff: waits 1, odd: one more access with its wait
}

TEST(Cpu12Sim, SimulationThroughTargetServices)
{
    FakeTarget target;
    target.put(0x1000, {0x86, 0x42, 0x7A, 0x20, 0x00});
    target.registers[REG_PC] = 0x1000;
    std::string text;
    EXPECT_EQ(DisassembleInstruction(0x1000, DISASM_TEXT | DISASM_SIMULATE, text), 2);
    EXPECT_EQ(target.registers[REG_A], 0x42u);
    EXPECT_EQ(target.registers[REG_PC], 0x1002u);
    EXPECT_EQ(DisassembleInstruction(0x1002, DISASM_TEXT | DISASM_SIMULATE, text), 3);
    EXPECT_EQ(target.memory[0x2000], 0x42);
    // Only the data accesses reach the memory hooks, not the fetches of the
    // opcodes and operands.
    EXPECT_EQ(target.data_reads, std::vector<uint32_t>{});
    EXPECT_EQ(target.data_writes, std::vector<uint32_t>{0x2000});
    target.put(0x1005, {0xFC, 0x20, 0x00});  // ldd 0x2000
    EXPECT_EQ(DisassembleInstruction(0x1005, DISASM_TEXT | DISASM_SIMULATE, text), 3);
    EXPECT_EQ(target.data_reads, (std::vector<uint32_t>{0x2000, 0x2001}));
    EXPECT_TRUE(set_simulation_option(".star12"));
    EXPECT_TRUE(set_simulation_option(".memory"));
    EXPECT_FALSE(set_simulation_option(".other"));
    EXPECT_EQ(target_simulation_cycles(), 4u + 3u);
}
