// The one-line assembler: the bytes of every form it accepts against GNU
// m68hc11-as, disassembly of every opcode and postbyte assembled back to
// the same instruction, the numbered messages, and the write into target
// memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/target/disassembler.h"
#include "debugger/target/indexed.h"
#include "debugger/target/line_assembler.h"
#include "debugger/target/opcode_table.h"
#include "debugger/target/tests/fake_target.h"
#include "debugger/target/tests/target_fixture.h"

namespace {

std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char b[4];
    for (uint8_t x : bytes) {
        std::snprintf(b, sizeof b, "%02x", x);
        text += (text.empty() ? "" : " ") + std::string(b);
    }
    return text;
}

// The two assemblers spell some forms differently, so each case carries both texts: a direct
// address is "<0x20" here and "*0x20" for GNU, and "0x1234,s" stands against "0x1234,sp". Both
// must come out as the same bytes.
struct OracleCase {
    const char* ours;   // "%T" stands for the branch target as a number
    const char* gnu;    // "%T" for a label at the target
    // Counted from the first byte of the instruction, while the encoded offset counts from its
    // end. A two-byte bne with -0x80 + 2 = -126 therefore encodes -128, the lowest 8-bit offset,
    // and beq with 0x7F + 2 encodes +127, the highest.
    int delta = 0;      // target - instruction address
};

// Every form: inherent, immediate, direct, extended, each indexed form,
// transfers, moves, bit operations, call, branches and loop primitives.
const OracleCase kCases[] = {
    {"nop", "nop"}, {"aba", "aba"}, {"bgnd", "bgnd"}, {"mem", "mem"}, {"rev", "rev"}, {"wav", "wav"},
    {"stop", "stop"}, {"rtc", "rtc"}, {"idivs", "idivs"}, {"PSHD", "pshd"},
    {"ldaa #0x7f", "ldaa #0x7f"}, {"ldaa #-1", "ldaa #-1"}, {"ldab #255", "ldab #255"}, {"ldx #0x1234", "ldx #0x1234"},
    {"ldd #-1", "ldd #-1"}, {"andcc #0xef", "andcc #0xef"}, {"orcc #0x10", "orcc #0x10"}, {"cpd #0x8000", "cpd #0x8000"},
    {"lds #0xffff", "lds #0xffff"},
    {"ldaa <0x20", "ldaa *0x20"}, {"staa <0xff", "staa *0xff"}, {"jsr <0x40", "jsr *0x40"}, {"cpx <0", "cpx *0"},
    {"bset <0x20,#0x01", "bset *0x20,#0x01"}, {"bclr <0x21,0x81", "bclr *0x21,#0x81"},
    {"ldaa 0x1234", "ldaa 0x1234"}, {"ldaa 0x20", "ldaa 0x20"}, {"jmp 0x4000", "jmp 0x4000"}, {"jsr 0xc000", "jsr 0xc000"},
    {"clr 0x2000", "clr 0x2000"}, {"std 0x3000", "std 0x3000"}, {"tst 0x1234", "tst 0x1234"},
    {"emacs 0x1234", "emacs 0x1234"}, {"call 0x9000,0x30", "call 0x9000,0x30"}, {"bset 0x2000,#0x80", "bset 0x2000,#0x80"},
    {"ldaa 0,x", "ldaa 0,x"}, {"ldaa 15,y", "ldaa 15,y"}, {"ldaa -16,sp", "ldaa -16,sp"}, {"ldaa -17,x", "ldaa -17,x"},
    {"ldaa 255,x", "ldaa 255,x"}, {"ldaa -256,x", "ldaa -256,x"}, {"ldaa 256,x", "ldaa 256,x"},
    {"ldaa -257,y", "ldaa -257,y"}, {"ldaa 0x1234,s", "ldaa 0x1234,sp"}, {"ldaa 3,+x", "ldaa 3,+x"},
    {"ldaa 8,-y", "ldaa 8,-y"}, {"ldaa 1,sp+", "ldaa 1,sp+"}, {"ldaa 8,x-", "ldaa 8,x-"}, {"ldaa a,x", "ldaa a,x"},
    {"ldaa b,y", "ldaa b,y"}, {"ldaa d,sp", "ldaa d,sp"}, {"ldaa d,pc", "ldaa d,pc"}, {"ldaa [d,x]", "ldaa [d,x]"},
    {"ldaa [0x10,y]", "ldaa [0x10,y]"}, {"ldaa [-2,sp]", "ldaa [-2,sp]"}, {"ldaa 5,pc", "ldaa 5,pc"},
    {"ldaa ,x", "ldaa 0,x"}, {"leax 2,y", "leax 2,y"}, {"leas -300,sp", "leas -300,sp"}, {"jmp [d,pc]", "jmp [d,pc]"},
    {"jsr [12,x]", "jsr [12,x]"}, {"call 5,x,0x30", "call 5,x,0x30"}, {"call [d,x]", "call [d,x]"},
    {"clr 3,x+", "clr 3,x+"}, {"bset 1,x,#0x55", "bset 1,x,#0x55"}, {"bclr 300,y,#1", "bclr 300,y,#1"},
    {"maxa [d,x]", "maxa [d,x]"}, {"tbl 2,x+", "tbl 2,x+"}, {"emaxd 100,y", "emaxd 100,y"}, {"staa 2,-sp", "staa 2,-sp"},
    {"tfr a,b", "tfr a,b"}, {"tfr d,x", "tfr d,x"}, {"tfr x,y", "tfr x,y"}, {"tfr sp,d", "tfr sp,d"},
    {"exg a,b", "exg a,b"}, {"exg d,y", "exg d,y"}, {"sex a,x", "sex a,x"}, {"sex b,d", "sex b,d"},
    {"sex ccr,sp", "sex ccr,sp"}, {"tfr ccr,a", "tfr ccr,a"}, {"tfr a,x", "tfr a,x"},
    {"movb #5,2,x", "movb #5,2,x"}, {"movb #0x12,0x1234", "movb #0x12,0x1234"}, {"movb 0x1234,0x2345", "movb 0x1234,0x2345"},
    {"movb 0x1234,1,y+", "movb 0x1234,1,y+"}, {"movb 2,x,0x2345", "movb 2,x,0x2345"}, {"movb 1,x+,2,-y", "movb 1,x+,2,-y"},
    {"movw #0x1234,0x2000", "movw #0x1234,0x2000"}, {"movw #0x1234,0,sp", "movw #0x1234,0,sp"},
    {"movw 0x1000,0x2000", "movw 0x1000,0x2000"}, {"movw 0x1000,d,x", "movw 0x1000,d,x"},
    {"movw 2,x,0x1234", "movw 2,x,0x1234"}, {"movw a,x,b,y", "movw a,x,b,y"},
    {"bra %T", "bra %T", 0x10}, {"bne %T", "bne %T", -0x80 + 2}, {"beq %T", "beq %T", 0x7F + 2}, {"bsr %T", "bsr %T", 0},
    {"lbra %T", "lbra %T", 1000}, {"lbne %T", "lbne %T", -2000},
    {"brset 0,x,#1,%T", "brset 0,x,#1,%T", 0x20}, {"brclr <0x20,#0x80,%T", "brclr *0x20,#0x80,%T", -0x40},
    {"brset 0x2000,#2,%T", "brset 0x2000,#2,%T", 5}, {"brclr 300,x,0x0f,%T", "brclr 300,x,#0x0f,%T", 9},
    {"dbne x,%T", "dbne x,%T", 0}, {"ibeq d,%T", "ibeq d,%T", 0x20}, {"tbne a,%T", "tbne a,%T", -0x40},
    {"dbeq sp,%T", "dbeq sp,%T", 0x50},
};

std::string with_target(const char* form, const std::string& target)
{
    std::string text = form;
    size_t at = text.find("%T");
    if (at != std::string::npos)
        text.replace(at, 2, target);
    return text;
}

TEST(LineAssembler, GivesTheBytesOfTheGnuAssembler)
{
    test_support::ScratchDir dir("vt-lineasm");
    std::ostringstream source;
    std::vector<uint32_t> places;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        // The slots lie 0x400 apart, the first at 0x600 and the second at 0xA00, so no instruction
        // or marker reaches into the next slot and each branch is assembled at an address of its
        // own.
        const uint32_t at = 0x400 * static_cast<uint32_t>(i + 1) + 0x200;
        places.push_back(at);
        // Each slot holds the label S, the instruction and two 0x3F marker bytes. The target label
        // L is an assignment relative to S, so it puts no bytes at the target and may name an
        // address in another slot.
        source << "\t.org " << at << "\nS" << i << ":\n\t" << with_target(kCases[i].gnu, "L" + std::to_string(i))
               << "\n\t.byte 0x3f,0x3f\nL" << i << " = S" << i << " + " << kCases[i].delta << "\n";
    }
    dir.write("cases.s", source.str());
    const std::string s = dir.file("cases.s"), o = dir.file("cases.o"), bin = dir.file("cases.bin");
    if (std::system("m68hc11-as --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "m68hc11-as not installed";
    ASSERT_EQ(std::system(("m68hc11-as -m68hcs12 -o " + o + " " + s).c_str()), 0);
    ASSERT_EQ(std::system(("m68hc11-objcopy -O binary -j .text " + o + " " + bin).c_str()), 0);
    // A raw binary of .text alone starts at the section's first byte, so the .org values kept in
    // places serve directly as indexes into this string.
    const std::string gnu = test_support::read_file(bin);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const uint32_t at = places[i];
        const std::string ours = with_target(kCases[i].ours, std::to_string(static_cast<int>(at) + kCases[i].delta));
        AssembledInstruction a = AssembleText(at, ours);
        ASSERT_EQ(a.error, 0) << ours;
        // The two markers are counted in, so the indexing below stays inside the image.
        ASSERT_LE(at + a.bytes.size() + 2, gnu.size());
        // As many bytes are taken from GNU as ours has, so a longer GNU instruction with the same
        // beginning would compare equal here. The marker checks below look at where it ends.
        std::vector<uint8_t> theirs(gnu.begin() + at, gnu.begin() + at + static_cast<long>(a.bytes.size()));
        EXPECT_EQ(hex(a.bytes), hex(theirs)) << ours;
        // GNU's instruction ends where ours does.
        EXPECT_EQ(static_cast<uint8_t>(gnu[at + a.bytes.size()]), 0x3F) << ours;
        // The second marker covers an encoding of ours that is one byte too long and ends in 0x3F
        // itself: the first check then lands on the second marker and passes, and this one reads
        // the gap behind it.
        EXPECT_EQ(static_cast<uint8_t>(gnu[at + a.bytes.size() + 1]), 0x3F) << ours;
    }
}

// The indexed forms an entry takes, by the alternatives of its cycle pattern.
int variants(const OpcodeEntry& e)
{
    // Slashes separate the alternatives, so a pattern with two slashes gives 3. A null or empty
    // pattern counts as 1.
    int n = 1;
    for (const char* c = e.cycles_hc12; c != nullptr && *c != '\0'; ++c)
        n += *c == '/';
    return n;
}

// Every opcode, with every postbyte where it has one: its disassembly
// assembles to an instruction that disassembles the same.
TEST(LineAssembler, DisassemblyAssemblesBack)
{
    FakeTarget target;
    const uint8_t tail[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    const uint32_t at = 0x1000;
    int checked = 0;
    for (int page = 0; page < 2; ++page) {
        for (int opcode = 0; opcode < 256; ++opcode) {
            // On page 0 the byte 0x18 is the prefix of the second page, not an instruction; the
            // opcodes behind it are reached with page 1.
            if (page == 0 && opcode == 0x18)
                continue;
            const OpcodeEntry* entry = FindOpcodeEntry(page ? 0x18 : 0, opcode);
            if (entry == nullptr || entry->mnemonic == MNEMONIC_WAV_RESUME)
                continue;
            // For these entries the byte after the opcode selects the form or the registers, so
            // all 256 values are tried. The others run once, with the tail directly behind the
            // opcode.
            const bool postbyte = entry->kind() == KIND_INDEXED || entry->kind() == KIND_REGISTER ||
                                  (entry->mode & 0x70) == 0x50;
            for (int xb = 0; xb < (postbyte ? 256 : 1); ++xb) {
                target.memory.clear();
                uint32_t p = at;
                if (page)
                    target.memory[p++] = 0x18;
                target.memory[p++] = static_cast<uint8_t>(opcode);
                if (postbyte)
                    target.memory[p++] = static_cast<uint8_t>(xb);
                for (uint8_t b : tail)
                    target.memory[p++] = b;
                std::string text;
                const int length = DisassembleInstruction(at, DISASM_TEXT, text);
                if (length < 0)
                    continue;
                // The text is assembled at the address it was disassembled from, since a branch
                // names its absolute target and the offset is worked out from where the
                // instruction stands.
                AssembledInstruction a = AssembleText(at, text);
                // The loop primitives' reserved register codes have no name of
                // their own, and forms the instruction does not take are refused.
                if (a.error == ASM_INCORRECT_INDEX_REGISTER && opcode == 0x04 && page == 0)
                    continue;
                // The refusal is accepted just for a form index at or past the number the entry
                // takes: with 2 alternatives, forms 0 and 1 must assemble and 2 upwards may be
                // refused. Other refusals fail at the assert below.
                if (a.error == ASM_UNCOMPATIBLE_ADDRESSING_MODE && postbyte &&
                    kPostbytes[static_cast<size_t>(xb)].variant() >= variants(*entry))
                    continue;
                ASSERT_EQ(a.error, 0) << text << " (" << hex({static_cast<uint8_t>(opcode), static_cast<uint8_t>(xb)}) << ")";
                // The bytes need not equal the original ones: a shorter encoding is accepted as
                // long as it reads back as the same text.
                EXPECT_LE(a.bytes.size(), static_cast<size_t>(length)) << text;
                target.memory.clear();
                for (size_t i = 0; i < a.bytes.size(); ++i)
                    target.memory[at + static_cast<uint32_t>(i)] = a.bytes[i];
                std::string again;
                EXPECT_EQ(DisassembleInstruction(at, DISASM_TEXT, again), static_cast<int>(a.bytes.size())) << text;
                EXPECT_EQ(again, text);
                ++checked;
            }
        }
    }
    // Guards against the skips above hollowing out the test: one pass per opcode gives at most 511
    // checks (255 on page 0, 256 on page 1), so more than 3000 needs the postbyte sweep.
    EXPECT_GT(checked, 3000);
}

TEST(LineAssembler, NumberedMessages)
{
    FakeTarget target;
    // Several cases sit just past a limit. From 0x1000, bne 0x1082 needs 0x1082 - 0x1002 = 128,
    // one over the largest 8-bit offset; #256 and #-129 are just outside a byte, and 9,x+ and 0,+x
    // lie on either side of the step range 1 to 8.
    const struct {
        const char* text;
        int error;
    } cases[] = {
        {"ldaa #", ASM_SYNTAX_ERROR},          {"ldaa [5,x", ASM_SYNTAX_ERROR},       {"tfr a", ASM_SYNTAX_ERROR},
        {"ldaa 5,x junk", ASM_SYNTAX_ERROR},   {"call 0x9000", ASM_SYNTAX_ERROR},     {"bset 5,x", ASM_SYNTAX_ERROR},
        {"frob 1", ASM_ILLEGAL_INSTRUCTION},   {"trap #0x30", ASM_ILLEGAL_INSTRUCTION}, {"lbsr 0x1000", ASM_ILLEGAL_INSTRUCTION},
        {"bra 0x2000", ASM_OFFSET_TOO_LARGE},  {"bne 0x1082", ASM_OFFSET_TOO_LARGE},  {"dbne x,0x1200", ASM_OFFSET_TOO_LARGE},
        {"brset 0,x,#1,0x1100", ASM_OFFSET_TOO_LARGE},
        {"sex x,a", ASM_INCOMPATIBLE_REGISTERS}, {"sex a,b", ASM_INCOMPATIBLE_REGISTERS}, {"tfr pc,x", ASM_INCOMPATIBLE_REGISTERS},
        {"ldaa #256", ASM_VALUE_TOO_LARGE},    {"ldaa #-129", ASM_VALUE_TOO_LARGE},   {"ldx #0x10000", ASM_VALUE_TOO_LARGE},
        {"ldaa <0x100", ASM_VALUE_TOO_LARGE},  {"ldaa 9,x+", ASM_VALUE_TOO_LARGE},    {"ldaa 0,+x", ASM_VALUE_TOO_LARGE},
        {"ldaa 70000,x", ASM_VALUE_TOO_LARGE}, {"call 0x9000,256", ASM_VALUE_TOO_LARGE}, {"bset 0x20,#0x100", ASM_VALUE_TOO_LARGE},
        {"ldaa 5,a", ASM_INCORRECT_INDEX_REGISTER}, {"ldaa 2,+pc", ASM_INCORRECT_INDEX_REGISTER},
        {"ldaa x,y", ASM_INCORRECT_INDEX_REGISTER}, {"dbne ccr,0x1000", ASM_INCORRECT_INDEX_REGISTER},
        {"ldaa [d,a]", ASM_INCORRECT_INDEX_REGISTER},
        {"staa #5", ASM_INCORRECT_ADDRESSING_MODE}, {"jmp <0x20", ASM_INCORRECT_ADDRESSING_MODE},
        {"nop 5", ASM_INCORRECT_ADDRESSING_MODE},   {"movb 1,x,#2", ASM_INCORRECT_ADDRESSING_MODE},
        {"leax [d,x]", ASM_UNCOMPATIBLE_ADDRESSING_MODE}, {"movb 100,x,0x1000", ASM_UNCOMPATIBLE_ADDRESSING_MODE},
        {"bset [d,x],#1", ASM_UNCOMPATIBLE_ADDRESSING_MODE}, {"tbl 100,x", ASM_UNCOMPATIBLE_ADDRESSING_MODE},
    };
    for (const auto& c : cases) {
        AssembledInstruction a = AssembleText(0x1000, c.text);
        EXPECT_EQ(a.error, c.error) << c.text;
        // A refused line hands back no bytes at all, so a caller that writes what it gets cannot
        // write part of an instruction.
        EXPECT_TRUE(a.bytes.empty()) << c.text;
    }
}

TEST_F(TargetLayerTest, AnInstructionIsWrittenIntoTargetMemoryAndErrorsWriteNothing)
{
    SimPodRack::Unit& unit = connected_pod();
    // The result is the number of bytes written, here CE 12 34. The label before the colon is
    // defined at the instruction's address, 0x2000.
    EXPECT_EQ(AssembleInstruction(0x2000, "start: ldx #0x1234"), 3);
    EXPECT_EQ(chip_byte(unit, 0x2000), 0xCE);
    EXPECT_EQ(chip_byte(unit, 0x2002), 0x34);
    ASSERT_NE(rensym("start"), nullptr);
    EXPECT_EQ(rensym("start")->value, 0x2000u);
    EXPECT_EQ(AssembleInstruction(0x2003, "bne start"), 2);  // the label just defined, through the evaluator
    // The offset counts from 0x2005, the end of the branch: 0x2000 - 0x2005 = -5 = 0xFB. With
    // start+1 it becomes -4 = 0xFC, written over the same two bytes.
    EXPECT_EQ(chip_byte(unit, 0x2004), 0xFB);
    EXPECT_EQ(AssembleInstruction(0x2003, "bne start+1"), 2);
    EXPECT_EQ(chip_byte(unit, 0x2004), 0xFC);
    EXPECT_EQ(AssembleInstruction(0x2005, "ldaa #300"), 0);
    EXPECT_EQ(frame.errorBoxes.back(), "value too large");
    EXPECT_NE(chip_byte(unit, 0x2005), 0x86);
    // 0 also comes back for a line that is an expression, as no bytes are assembled, so the result
    // alone does not tell an error. The effect shows in the register cache.
    EXPECT_EQ(AssembleInstruction(0x2005, "$a = 7"), 0);  // an expression, evaluated
    EXPECT_EQ(GetCachedRegister(REG_A), 7u);
}

}  // namespace
