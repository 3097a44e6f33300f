// Encoder behaviour through a small test host: addressing forms, postbytes,
// errors, branch sizing, moves with their pc-relative corrections, and the
// processor keywords.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/asm/isa_tables.h"
#include "tools/asm/tests/isa/test_host.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One row of the table-driven tests. Each row is a whole small program for a fresh host, so it
// must define the labels it uses. Only names such as ext come from elsewhere. An empty bytes field
// turns the byte comparison off. An empty error field still demands that no line reports a
// message.
struct Case {
    const char* processor;  // -n name
    const char* source;     // lines separated by '|'
    const char* bytes;      // expected bytes of the whole source ("" with an error)
    const char* error;      // expected first error of any line ("" none)
};

// Cuts a table source at each '|', so "dbeq a,t|t: nop" becomes two statements. A statement in a
// table therefore cannot contain that character itself.
std::vector<std::string> split_lines(const char* source) {
    std::vector<std::string> lines;
    std::string s = source, cur;
    for (char c : s) {
        if (c == '|') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last statement has no separator after it. Without this push a source with no '|' would
    // yield no lines at all.
    lines.push_back(cur);
    return lines;
}

// Runs a table of cases; the expected bytes are compared only where given.
void run_cases(const std::vector<Case>& cases, bool optimise = true) {
    for (const Case& c : cases) {
        // A new host per row keeps labels, the pic setting and the direct page of one row from
        // reaching the next. That is why so many rows can reuse the label t.
        TestHost host(c.processor);
        host.optimise = optimise;
        std::vector<std::string> errors = host.assemble(split_lines(c.source));
        std::string first;
        // Only the first message in line order is kept, so a row cannot tell whether later lines
        // failed as well.
        for (const std::string& e : errors)
            if (!e.empty() && first.empty()) first = e;
        EXPECT_EQ(first, c.error) << c.source << " (-n " << c.processor << ")";
        // Compare the leading bytes (fillers from "ds" follow).
        if (*c.bytes) {
            // Cuts the output to the length of the expected text, so "18 26 00 C4" compares eleven
            // characters and ignores the filler. Output that is too short still fails, because
            // substr then returns fewer characters than expected.
            std::string got = hex(host.bytes).substr(0, std::string(c.bytes).size());
            EXPECT_EQ(got, c.bytes) << c.source << " (-n " << c.processor << ")";
        }
    }
}

TEST(Encoder, OperandForms) {
    // Indexed offsets take the smallest encoding that holds them. From -16 to 15 the offset sits
    // in the postbyte (15,sp is 8F). 100 takes one extra byte (E0 64), -100 sets the low postbyte
    // bit as its sign (E1 9C, 9C being 256 - 100), and 1000 takes two (E2 03 E8). Steps of 1 to 8
    // are stored as step minus one when counting up (2,x+ is 31) and as sixteen minus the step
    // when counting down (1,-sp is AF).
    run_cases({
        {"", "ldaa #300", "", "bad addressing mode"},
        {"", "ldd #300", "CC 01 2C", ""},
        {"", "ldd #-1", "CC FF FF", ""},
        {"", "ldaa #-1", "86 FF", ""},
        {"", "ldaa 0x20", "96 20", ""},
        {"", "ldaa 0x1234", "B6 12 34", ""},
        {"", "clr 0x20", "79 00 20", ""},  // no direct row: the extended row takes it
        {"", "ldaa 5,x", "A6 05", ""},
        {"", "ldaa 100,x", "A6 E0 64", ""},
        {"", "ldaa -100,x", "A6 E1 9C", ""},
        {"", "ldaa 1000,x", "A6 E2 03 E8", ""},
        {"", "ldaa -16,y", "A6 50", ""},
        {"", "ldaa 15,sp", "A6 8F", ""},
        {"", "ldaa 16,pc", "A6 F8 10", ""},
        {"", "ldaa ,x", "A6 00", ""},
        {"", "ldaa 2,x+", "A6 31", ""},
        {"", "ldaa 1,-sp", "A6 AF", ""},
        {"", "ldaa 8,sp+", "A6 B7", ""},
        {"", "ldaa 8,-y", "A6 68", ""},
        {"", "ldaa 3,+x", "A6 22", ""},
        {"", "ldaa a,x", "A6 E4", ""},
        {"", "ldaa b,y", "A6 ED", ""},
        {"", "ldaa d,sp", "A6 F6", ""},
        {"", "ldaa [d,x]", "A6 E7", ""},
        {"", "jmp [d,pc]", "05 FF", ""},
        {"", "ldaa [100,y]", "A6 EB 00 64", ""},
        {"", "ldaa 5,X", "A6 05", ""},
        {"", "staa 0x20", "5A 20", ""},
        {"", "abx", "1A E5", ""},
        {"", "clrd", "87 C7", ""},
        {"", "tstd", "6C 9E", ""},
        {"", "aba ; comment", "18 06", ""},
        {"", "ldaa 5,x junk", "", "bad comment delimiter"},
    });
}

TEST(Encoder, OperandErrors) {
    // Near misses in the operand syntax, each tied to its exact message. Steps 0 and 9 are outside
    // 1 to 8 and count as too large, while 20 is reported as a syntax error. Some rows pair a
    // refusal with a form that works: tbl takes 5,x, whose offset fits the postbyte, but not
    // 100,x, which needs an extra byte.
    run_cases({
        {"", "ldaa [d,pcr]", "", "bad pc relative address mode"},
        {"", "ldaa 9,x+", "", "value too large"},
        {"", "ldaa 0,x+", "", "value too large"},
        {"", "ldaa 20,x+", "", "syntax error"},
        {"", "ldaa 2,+x+", "", "syntax error"},
        {"", "ldaa 2,pc+", "", "bad addressing mode"},
        {"", "ldaa ext,x+", "", "relocatable expression not allowed"},
        {"", "ldaa [a,x]", "", "bad register"},
        {"", "ldaa 5,a", "", "bad register"},
        {"", "ldaa a,b", "", "bad register"},
        {"", "ldaa [5,x", "", "syntax error"},
        {"", "ldaa x", "", "syntax error"},
        {"", "ldaa", "", "syntax error"},
        {"", "aslw 0x1234", "", "wrong processor type"},
        {"s12", "gldaa 0x1234", "", "wrong processor type"},
        {"x", "aslw 0x1234", "18 78 12 34", ""},
        {"x", "sys", "", "wrong processor type"},
        {"xe", "sys", "18 A7", ""},
        {"e", "sys", "18 A7", ""},
        {"", "tbl 100,x", "", "bad addressing mode"},
        {"", "tbl 5,x", "18 3D 05", ""},
        {"", "emacs 5,x", "", "bad addressing mode"},
        {"", "emacs 0x1234", "18 12 12 34", ""},
        {"", "leax #1", "", "bad addressing mode"},
    });
}

// "wrong processor type" and "bad addressing mode" emit nothing; other
// operand errors still emit the instruction with what was parsed, so that
// sizes do not depend on errors.
TEST(Encoder, ErrorsStillEmitTheInstruction) {
    // Here size is the number of bytes emitted despite the error, something the Case tables cannot
    // express because their error rows skip the byte check.
    struct ErrCase { const char* processor; const char* line; size_t size; };
    // The sizes follow the parsed form. "call 5,x" without its page still has opcode, postbyte and
    // page byte, which makes 3. "ldaa [100,y" without its bracket has opcode, postbyte and a
    // 16-bit offset, which makes 4.
    const ErrCase cases[] = {
        {"", "aslw 0x1234", 0}, {"", "ldaa #300", 0},   {"", "tbl 100,x", 0},
        {"", "ldaa 9,x+", 2},   {"", "ldaa [a,x]", 2},  {"", "ldaa [d,pcr]", 2},
        {"", "ldaa 5,a", 2},    {"", "tfr a,pc", 2},    {"", "tfr 5,a", 2},
        {"", "call 5,x", 3},    {"", "trap #1", 2},     {"", "ldaa [100,y", 4},
    };
    for (const ErrCase& c : cases) {
        TestHost host(c.processor);
        // Any message will do here, since this test is about sizes.
        EXPECT_NE(host.assemble_one(c.line), "") << c.line;
        EXPECT_EQ(host.bytes.size(), c.size) << c.line;
    }
}

TEST(Encoder, RegisterPairsAndLoops) {
    // The postbyte holds the source in the high digit and the destination in the low one: x is 5
    // and y is 6, so tfr x,y is 56. exg adds 80, turning d,x from 45 into C5. The pairs that need
    // processor x or xe set bit 3, so sex d,x is 45 plus 08, or 4D. On the default processor ccrh
    // is not a register name, hence "missing register".
    run_cases({
        {"", "tfr a,b", "B7 01", ""},
        {"", "tfr x,y", "B7 56", ""},
        {"", "tfr a,x", "B7 05", ""},
        {"", "exg d,x", "B7 C5", ""},
        {"", "sex b,d", "B7 14", ""},
        {"", "sex d,b", "", "bad register"},
        {"", "tfr a,pc", "", "bad register"},
        {"", "tfr a,ccrh", "", "missing register"},
        {"", "tfr 5,a", "", "missing register"},
        {"x", "tfr a,ccrh", "B7 0A", ""},
        {"x", "tfr d,ccrw", "B7 4A", ""},
        {"x", "exg d,ccrw", "B7 CA", ""},
        {"x", "tfr ccrw,x", "B7 2D", ""},
        {"x", "sex d,x", "B7 4D", ""},
        {"xe", "sex d,y", "B7 4E", ""},
        {"s12", "sex d,x", "", "bad register"},
        {"x", "sex x,d", "", "bad register"},
    });
    // The offset counts from the end of the three-byte instruction, so a loop to itself is -3, or
    // FD. The ninth, sign bit of the offset lives in the postbyte as 10: dbne x is 25 going
    // forward and 35 going back. An external target is refused.
    run_cases({
        {"", "t: dbne x,t", "04 35 FD", ""},
        {"", "dbeq a,t|t: nop", "04 00 00 A7", ""},
        {"", "t: ibne sp,t", "04 B7 FD", ""},
        {"", "t: tbeq d,t", "04 54 FD", ""},
        {"", "t: dbne pc,t", "", "bad register"},
        {"", "dbne x,ext", "", "bad relocatable expression"},
    });
}

// A loop primitive out of reach asks for further passes (passes 1 to 5),
// then reports the range error.
TEST(Encoder, LoopPrimitiveOutOfReach) {
    TestHost host;
    // The label is at 0 and the loop instruction ends at 303, so the offset is -303, below the
    // -256 that nine signed bits can hold.
    auto errors = host.assemble({"t: ds 300", "dbne a,t"});
    EXPECT_EQ(errors[1], "value too large");
    EXPECT_EQ(host.passes_run, 7);
    TestHost fixed;
    // With sizing off no extra passes are requested, so the same error is reached after two.
    fixed.optimise = false;
    errors = fixed.assemble({"t: ds 300", "dbne a,t"});
    EXPECT_EQ(errors[1], "value too large");
    EXPECT_EQ(fixed.passes_run, 2);
}

TEST(Encoder, BitOperations) {
    // The '#' before the mask is optional, and the mask byte follows the address or postbyte.
    // Branch offsets count from the end of the instruction, so the length shows in them: a branch
    // to itself gives FC (-4) with a direct address and FB (-5) with an extended one. The mask
    // must fit a byte, which rules out 0x300.
    run_cases({
        {"", "bset 0x42,#0x12", "4C 42 12", ""},
        {"", "bset 0x42,0x12", "4C 42 12", ""},
        {"", "bclr 0x1234,#1", "1D 12 34 01", ""},
        {"", "bset 5,x,#1", "0C 05 01", ""},
        {"", "bclr [5,x],#1", "", "bad addressing mode"},
        {"", "bset 0x42,#0x300", "", "value too large"},
        {"", "bset 0x42", "", "syntax error"},
        {"", "t: brclr 5,x,#1,t", "0F 05 01 FC", ""},
        {"", "t: brset 0x42,#1,t", "4E 42 01 FC", ""},
        {"", "t: brset 0x1234,#1,t", "1E 12 34 01 FB", ""},
        {"x", "t: btas 0x1234,#1", "18 36 12 34 01", ""},
        {"", "brset 0x42,#1,ext", "", "bad relocatable expression"},
    });
}

// brset/brclr out of reach while branches are sized: the error is deferred
// and reported in one more pass in which nothing moves.
TEST(Encoder, FarBitBranch) {
    TestHost host;
    // The branch takes four bytes and the target is at 304, so the offset is 300, beyond the 127 a
    // signed byte can hold. Unlike bne, this instruction is not lengthened, so the error must
    // appear with sizing on or off.
    auto errors = host.assemble({"brset 0x42,#1,t", "ds 300", "t: nop"});
    EXPECT_EQ(errors[0], "value too large");
    TestHost fixed;
    fixed.optimise = false;
    errors = fixed.assemble({"brset 0x42,#1,t", "ds 300", "t: nop"});
    EXPECT_EQ(errors[0], "value too large");
}

TEST(Encoder, CallAndTrap) {
    // Without a page operand, call splits a large address into 16K pages. 0x12345 shifted right by
    // 14 gives page 04, and its low 14 bits, 2345, are placed in the window at 8000, giving A345.
    // A page that is written out leaves the address alone. The bracketed form has no page byte,
    // and its offset takes 16 bits even for 5.
    run_cases({
        {"", "call 0x1234,3", "4A 12 34 03", ""},
        {"", "call 0x12345", "4A A3 45 04", ""},
        {"", "call 5,x,3", "4B 05 03", ""},
        {"", "call 5,x", "", "missing operand"},
        {"", "call [5,x]", "4B E3 00 05", ""},
        {"", "call 0x1234,300", "", "value too large"},
        {"", "trap #0x30", "18 30", ""},
        {"", "trap 0x39", "18 39", ""},
        {"", "trap #0xFF", "18 FF", ""},
        {"", "trap #0x3A", "", "value too large"},
        {"", "trap #0x2F", "", "value too large"},
        {"", "trap ext", "", "relocatable expression not allowed"},
        // The CPU12X runs many of the CPU12's trap numbers as instructions
        // (lsrw, pulcw, the HCS12XE's sys): no traps there.
        {"s12", "trap #0x64", "18 64", ""},
        {"x", "trap #0x64", "", "value too large"},
        {"x", "trap #0x38", "", "value too large"},
        {"x", "trap #0xA7", "", "value too large"},
        {"xe", "trap #0xA7", "", "value too large"},
        {"x", "trap #0x30", "18 30", ""},
        {"x", "trap #0xF1", "18 F1", ""},
    });
    // A relocatable address takes its page byte from the page relocation.
    TestHost host;
    host.assemble_one("call ext");
    EXPECT_EQ(hex(host.bytes), "4A 00 00 00");
    // ASSERT stops the test on a wrong count, so the indexing below cannot run past the end of the
    // vector. The later relocation tests rely on the same order.
    ASSERT_EQ(host.relocations.size(), 2u);
    EXPECT_EQ(host.relocations[1].offset, 3u);
    EXPECT_TRUE(host.relocations[1].flags & kValPage);
}

// The first table lets the assembler pick sizes, the second passes false so that the written size
// stays. In the second, bne over 200 bytes is an error instead of growing. lbsr still picks the
// shortest pc-relative postbyte for its jsr: DE for -2, F8 64 for 100 and FA 03 E8 for 1000.
TEST(Encoder, BranchSizing) {
    // A signed byte reaches 127, so bne over 196 bytes turns into the four-byte form with offset
    // C4. A far bra becomes an absolute jmp to 3 + 300 = 12F, but under pic it must stay relative
    // and becomes 18 20 with offset 12C. In the bra/beq row, beq ends at 5 and branches back by 5
    // (FB) to the jmp at 0, which already goes to the same target at 131.
    run_cases({
        // long branches shrink, short ones grow
        {"", "bne t|ds 196|t: nop", "18 26 00 C4", ""},
        {"", "t: lbne t", "26 FE", ""},
        {"", "t: lbrn t", "18 21 FF FC", ""},
        {"", "t: lbsr t", "07 FE", ""},
        {"", "jmp t|ds 8|t: nop", "20 08", ""},
        {"", "jsr t|ds 8|t: nop", "07 08", ""},
        {"", "bra t|ds 300|t: nop", "06 01 2F", ""},
        {"", "pic on|bra t|ds 300|t: nop", "18 20 01 2C", ""},
        {"", "pic OFF|bra t|ds 300|t: nop", "06 01 2F", ""},
        {"", "bsr t|ds 300|t: nop", "15 FA 01 2C", ""},
        {"", "bsr t|ds 100|t: nop", "07 64", ""},
        {"", "lbsr t|ds 10|t: nop", "07 0A", ""},
        // a conditional branch reaches a far target through a nearby jump
        {"", "bra t|beq t|ds 300|t: nop", "06 01 31 27 FB", ""},
        {"", "bne ext", "18 26 FF FC", ""},
        {"", "pic maybe", "", "syntax error"},
    });
    // with -b branches keep the size written
    run_cases({
        {"", "bne t|ds 200|t: nop", "", "value too large"},
        {"", "t: lbne t", "18 26 FF FC", ""},
        {"", "jmp t|ds 8|t: nop", "06 00 0B", ""},
        {"", "t: lbsr t", "15 DE", ""},
        {"", "lbsr t|ds 100|t: nop", "15 F8 64", ""},
        {"", "lbsr t|ds 1000|t: nop", "15 FA 03 E8", ""},
    }, false);
}

// In an abs section labels are absolute: still the same section for sizing,
// and pc-relative fields need no relocation.
TEST(Encoder, AbsSection) {
    struct AbsCase { const char* source; const char* bytes; };
    // With the origin at 0x1000 the pcr row can be worked out at once: the instruction ends at
    // 1004, and 1234 - 1004 is 0230. In a relocatable section the same operand is an error, as
    // PcRelativeOperands checks.
    const AbsCase cases[] = {
        {"jmp t|ds 8|t: nop", "20 08"},
        {"t: lbne t", "26 FE"},
        {"t: lbsr t", "07 FE"},
        {"bne t|ds 300|t: nop", "18 26 01 2C"},
        {"t: ldaa 0x1234,pcr", "A6 FA 02 30"},
    };
    for (const AbsCase& c : cases) {
        TestHost host;
        // The section kind and origin are set before assembling, since the label addresses depend
        // on them.
        host.abs_section = true;
        host.origin = 0x1000;
        std::vector<std::string> lines;
        std::stringstream split(c.source);
        for (std::string l; std::getline(split, l, '|');) lines.push_back(l);
        auto errors = host.assemble(lines);
        for (const std::string& e : errors) EXPECT_EQ(e, "") << c.source;
        EXPECT_EQ(hex(host.bytes).substr(0, std::string(c.bytes).size()), c.bytes) << c.source;
        // Source and target addresses are both known here, so nothing may be left for the linker.
        EXPECT_TRUE(host.relocations.empty()) << c.source;
    }
    // An absolute target from a relocatable section: a pc-relative relocation.
    TestHost rel;
    // The section's own address is unknown, so the field holds only 1234 minus the instruction
    // length of 4, and the relocation has to account for the rest.
    rel.assemble({"bsr 0x1234"});
    EXPECT_EQ(hex(rel.bytes), "15 FA 12 30");
    ASSERT_EQ(rel.relocations.size(), 1u);
    EXPECT_TRUE(rel.relocations[0].flags & kValPcRelative);
}

TEST(Encoder, BranchRelocations) {
    TestHost host;
    // The bank check sits at offset 1, on the postbyte, apart from the relocation that fills the
    // pc-relative word. The word starts as FFFC, which is -4, the distance back from the end of
    // the instruction to its start.
    host.assemble_one("lbsr ext");  // jsr with a bank check and a pc-relative word
    EXPECT_EQ(hex(host.bytes), "15 FA FF FC");
    ASSERT_EQ(host.relocations.size(), 2u);
    EXPECT_EQ(host.relocations[0].kind, kRelocExtended);
    EXPECT_EQ(host.relocations[0].subcode, kRelocSubBankCheck);
    EXPECT_EQ(host.relocations[0].offset, 1u);
    EXPECT_TRUE(host.relocations[1].flags & kValPcRelative);

    TestHost jsr;
    // A plain jsr to an external also yields two records: an extended one first, then the ordinary
    // one of kind 1 for the address.
    jsr.assemble_one("jsr ext");
    EXPECT_EQ(hex(jsr.bytes), "16 00 00");
    ASSERT_EQ(jsr.relocations.size(), 2u);
    EXPECT_EQ(jsr.relocations[0].kind, kRelocExtended);
    EXPECT_EQ(jsr.relocations[1].kind, 1);

    TestHost nobank;
    // The leading nop moves the record to offset 1, which shows that .nobank marks the current
    // position. It carries no value.
    nobank.assemble({"nop", ".nobank"});
    ASSERT_EQ(nobank.relocations.size(), 1u);
    EXPECT_EQ(nobank.relocations[0].offset, 1u);
    EXPECT_FALSE(nobank.relocations[0].has_value);
}

TEST(Encoder, PcRelativeOperands) {
    // Offsets count from the end of the instruction. "t: ldaa t,pcr" is two bytes long, so -2 is
    // packed into the postbyte as DE, while bset with its mask is three bytes long and gives DD.
    // The bracketed form uses a 16-bit offset however near the target is, hence FF FC. leax t
    // encodes the same way as with pcr written out.
    run_cases({
        {"", "t: ldaa t,pcr", "A6 DE", ""},
        {"", "ldaa t,pcr|ds 100|t: nop", "A6 F8 64", ""},
        {"", "ldaa t,pcr|ds 1000|t: nop", "A6 FA 03 E8", ""},
        {"", "t: leax t", "1A DE", ""},
        {"", "t: ldaa [t,pcr]", "A6 FB FF FC", ""},
        {"", "t: bset t,pcr,#1", "0C DD 01", ""},
        {"", "ldaa 0x1234,pcr", "", "bad pc relative address"},
    });
    TestHost host;
    // An external's distance is unknown, so the widest offset is reserved, preset to -4 for the
    // instruction length.
    host.assemble_one("ldaa ext,pcr");
    EXPECT_EQ(hex(host.bytes), "A6 FA FF FC");
    ASSERT_EQ(host.relocations.size(), 1u);
    EXPECT_TRUE(host.relocations[0].flags & kValPcRelative);
}

// Offsets named by external symbols declared xref.5 / xref.9, and
// relocatable direct-page offsets.
TEST(Encoder, RelocatableIndexedOffsets) {
    TestHost h5;
    // The declared width chooses the encoding. With 5 bits there is no separate offset byte, so
    // the relocation points at offset 1, the postbyte itself, whose 40 means y with a zero offset.
    h5.declare_external("e5", 5);
    h5.assemble_one("ldaa e5,y");
    EXPECT_EQ(hex(h5.bytes), "A6 40");
    ASSERT_EQ(h5.relocations.size(), 1u);
    EXPECT_EQ(h5.relocations[0].subcode, kRelocSubOffset5);
    EXPECT_EQ(h5.relocations[0].offset, 1u);

    TestHost h9;
    h9.declare_external("e9", 9);
    h9.assemble_one("ldaa e9,sp");
    EXPECT_EQ(hex(h9.bytes), "A6 F0 00");
    ASSERT_EQ(h9.relocations.size(), 1u);
    EXPECT_EQ(h9.relocations[0].subcode, kRelocSubOffset9);

    TestHost dp;
    // A direct-page symbol gets the nine-bit form without any declared width. Its value 0x10 does
    // not show in the bytes, only the relocation stands for it.
    dp.define_direct_page("v", 0x10);
    dp.assemble_one("ldaa v,x");
    EXPECT_EQ(hex(dp.bytes), "A6 E0 00");
    ASSERT_EQ(dp.relocations.size(), 1u);
    EXPECT_EQ(dp.relocations[0].subcode, kRelocSubOffset9);

    TestHost wide;
    // An external with no declared width must allow for any value, so it takes the 16-bit form.
    wide.assemble_one("ldaa ext,x");
    EXPECT_EQ(hex(wide.bytes), "A6 E2 00 00");
}

TEST(Encoder, DirectPage) {
    // setdp takes the page number, the high byte of the address, so 300 is too large. After setdp
    // 0x12 on x, 0x1234 shortens to 96 34, while 0x20 lies on another page and needs the extended
    // form. Where the page can move, even 0x20 stays extended until setdp has been seen.
    run_cases({
        {"", "setdp 0x10", "", "cannot change direct address"},
        {"", "setdp 0|ldaa 0x20", "96 20", ""},
        {"x", "ldaa 0x20", "B6 00 20", ""},           // unknown direct page
        {"x", "setdp 0x12|ldaa 0x1234", "96 34", ""},
        {"x", "setdp 0x12|ldaa 0x20", "B6 00 20", ""},
        {"x", "setdp 300", "", "value too large"},
        {"x", "setdp ext", "", "relocatable expression not allowed"},
        {"sp", "setdp 0|ldaa 0x20", "96 20", ""},
        {"s", "ldaa 0x20", "96 20", ""},
    });
    TestHost dp("x");
    // A symbol defined in the direct page uses the short form even though no setdp has told the
    // host which page is in force.
    dp.define_direct_page("v", 0x10);
    dp.assemble_one("ldaa v");
    EXPECT_EQ(hex(dp.bytes), "96 10");
}

// Moves: operand order and the pc-relative corrections per variant.
TEST(Encoder, Moves) {
    // The index postbyte comes before an immediate or extended address, whichever operand was
    // written first: "movb 0x1234,2,x" gives 02 12 34. In the pcr rows, nop takes byte 0 and "movb
    // #1,t,pcr" bytes 1 to 4, so the plain distance from the end is -5, or DB. Processors s and x
    // give that, but the default gives DA, one lower. With an indexed source the correction
    // differs again, so each variant needs its own rows. Only x accepts offsets that do not fit
    // the postbyte.
    run_cases({
        {"", "movb #1,0,x", "18 08 00 01", ""},
        {"", "movb #1,0x1234", "18 0B 01 12 34", ""},
        {"", "movw #0x1234,2,y", "18 00 42 12 34", ""},
        {"", "movw #1,0x1234", "18 03 00 01 12 34", ""},
        {"", "movb 0x1234,0x2345", "18 0C 12 34 23 45", ""},
        {"", "movb 0x20,0x21", "18 0C 00 20 00 21", ""},
        {"", "movb 0x1234,2,x", "18 09 02 12 34", ""},
        {"", "movb 2,x,0x1234", "18 0D 02 12 34", ""},
        {"", "movb 1,x+,2,-y", "18 0A 30 6E", ""},
        {"", "movb a,x,b,y", "18 0A E4 ED", ""},
        {"", "movb #300,0,x", "", "bad addressing mode"},
        {"", "movb 1,x,#1", "", "bad addressing mode"},
        {"", "movb 100,x,0x1234", "", "bad addressing mode"},
        {"s", "movb 0x1234,100,x", "", "bad addressing mode"},
        {"", "movb [d,x],1,y", "", "bad addressing mode"},
        {"x", "movb 100,x,200,y", "18 0A E0 64 E8 C8", ""},
        {"x", "movb #1,100,x", "18 08 E0 64 01", ""},
        {"x", "movw 0x1234,100,x", "18 01 E0 64 12 34", ""},
        {"x", "movb [d,x],1,y", "18 0A E7 41", ""},
        // pc-relative operands, corrected for the move's layout
        {"", "t: nop|movb #1,t,pcr", "A7 18 08 DA 01", ""},
        {"s", "t: nop|movb #1,t,pcr", "A7 18 08 DB 01", ""},
        {"x", "t: nop|movb #1,t,pcr", "A7 18 08 DB 01", ""},
        {"", "t: nop|movw #1,t,pcr", "A7 18 00 D8 00 01", ""},
        {"", "t: nop|movb t,pcr,0x1234", "A7 18 0D DA 12 34", ""},
        {"s", "t: nop|movb t,pcr,0x1234", "A7 18 0D D8 12 34", ""},
        {"", "t: nop|movb t,pcr,1,y", "A7 18 0A DB 41", ""},
        {"s", "t: nop|movb t,pcr,1,y", "A7 18 0A DA 41", ""},
        {"x", "t: nop|movb t,pcr,100,y", "A7 18 0A DC E8 64", ""},
        {"", "t: nop|movb 1,y,t,pcr", "A7 18 0A 41 DA", ""},
        {"s", "t: nop|movb 1,y,t,pcr", "A7 18 0A 41 DB", ""},
        {"", "movb #1,t,pcr|ds 100|t: nop", "", "bad addressing mode"},
        {"x", "movb #1,t,pcr|ds 100|t: nop", "18 08 F8 64 01", ""},
    });
}

}  // namespace
