// Instructions with absolute operands assembled by vam12 and by the GNU
// assembler for the 68HC12 must give the same bytes (direct addressing aside:
// vam12 picks the direct form for 8-bit addresses with a fixed direct page).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "tools/asm/tests/asm/asm_test_util.h"

namespace {

// Entries are lower-case and written so that both assemblers accept them, apart from the hex
// prefix. Absolute operands start at 256 (4660, 4096, 256), which keeps the direct form out of the
// comparison. Index offsets such as -16, 15, 100, 255, -256 and 1000 sit in or at the ends of the
// 5-, 9- and 16-bit ranges, where the choice of form matters.
const char* const kInstructions[] = {
    "ldaa #5",       "ldd #300",        "ldaa 4660",     "ldaa 5,x",       "ldaa 100,x",
    "ldaa -100,x",   "ldaa 1000,x",     "ldaa 2,x+",     "ldaa 1,-sp",     "ldaa a,y",
    "ldaa [d,x]",    "ldaa [1000,sp]",  "staa -16,y",    "std 15,sp",      "movb #1,0,x",
    "movw 4660,2,y", "leas -2,sp",      "tfr a,b",       "exg d,x",        "sex b,d",
    "bclr 4660,#128", "andcc #254",     "emul",          "idiv",           "aba",
    "abx",           "clra",            "ediv",          "pshx",           "puly",
    "jmp 0,x",       "jsr 2,y",         "inc 5,sp",      "asl 4660",       "addd 2,x",
    "cpd #1000",     "ldx [d,y]",       "call 4660,3",   "stx 255,x",      "ldy -256,sp",
    "orab #$0f",     "eora 3,+y",       "subd 8,sp-",    "bset 256,#1",    "movw #4660,4096",
};

TEST(Oracle, SameBytesAsTheGnuAssembler) {
    if (access("/usr/bin/m68hc11-as", X_OK) != 0 || access("/usr/bin/m68hc11-objcopy", X_OK) != 0)
        GTEST_SKIP() << "m68hc11-as not installed";
    std::string ours, gnu = "\t.text\n";
    for (const char* line : kInstructions) {
        ours += std::string("\t") + line + "\n";
        std::string g = line;
        // Rewrites the first $ of an entry, so "orab #$0f" reaches the GNU assembler as "orab
        // #0x0f". A second $ in one entry would stay as it is.
        if (size_t at = g.find('$'); at != std::string::npos) g.replace(at, 1, "0x");
        gnu += "\t" + g + "\n";
    }
    // g.s is written to the run directory beside t.s but not passed to vam12; the shell command
    // below picks it up there.
    AsmResult run = run_vam12({{"t.s", ours}, {"g.s", gnu}}, "t.s");
    ASSERT_EQ(run.status, 0) << run.err;
    // The binary output of objcopy holds the bare bytes of .text without headers, so it compares
    // directly with the section data.
    std::string command = "cd '" + run.dir +
                          "' && m68hc11-as -m68hc12 -o g.o g.s && m68hc11-objcopy -O binary -j .text g.o g.bin";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string bin = run.read("g.bin");
    std::vector<uint8_t> want(bin.begin(), bin.end());
    EXPECT_EQ(section_bytes(run.object(), ".text"), want);
}

// Address 32 is $20, hence 96 20 for ldaa, 4c 20 01 for bset with its mask, and 5c ff for std at
// the top of the 8-bit range.
TEST(Oracle, DirectPageFormsForEightBitAddresses) {
    AsmResult run = assemble("\tldaa\t32\n\tbset\t32,#1\n\tstd\t$ff\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(section_bytes(run.object(), ".text"), hex("96 20 4c 20 01 5c ff"));
}

}  // namespace
