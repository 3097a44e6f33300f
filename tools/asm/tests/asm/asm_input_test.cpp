// Source input: includes and their search, headers, position overrides,
// .source lines, dependency lines, line ends and line length.
#include <gtest/gtest.h>

#include "tools/asm/tests/asm/asm_test_util.h"

namespace {

// The file is neither beside t.s nor in d1, which exists but holds another file, so the search has
// to go on to d2. V then gives the byte 05.
TEST(Input, IncludeSearchesTheDirectoriesInOrder) {
    AsmResult run = run_vam12({{"t.s", "\tinclude\t\"inc.s\"\n\tdc.b\tV\n"},
                               {"d1/other.s", ""},
                               {"d2/inc.s", "V:\tequ\t5\n"}},
                              "-id1 -id2 t.s");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(section_bytes(run.object(), ".text"), hex("05"));
    run = run_vam12({{"t.s", "\tinclude\t\"inc.s\"\n"}, {"d2/inc.s", ""}}, "-md -id1 -id2 t.s");
    // The dependency line shows the path as the assembler joined it, with a backslash between
    // directory and name. With -md the run writes this line and no object.
    EXPECT_EQ(run.out, "t.o: t.s d2\\inc.s\n");
    EXPECT_FALSE(run.exists("t.o"));
}

// No -i option is given here, so lib.s can be found only through the directory named by the VTLIB
// variable.
TEST(Input, IncludeFromVtlib) {
    AsmResult run = run_vam12({{"t.s", "\tinclude\t\"lib.s\"\n"}, {"lib/lib.s", "\tdc.b\t7\n"}},
                              "t.s", "VTLIB=lib");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(section_bytes(run.object(), ".text"), hex("07"));
}

TEST(Input, MissingFiles) {
    AsmResult run = run_vam12({{"t.s", "\tnop\n\tinclude\t\"nothere.s\"\n"}}, "t.s");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("t.s:2\tcan't open nothere.s\n"), std::string::npos) << run.err;
    EXPECT_FALSE(run.exists("t.o"));
    // A name that starts with a backslash is not searched.
    run = run_vam12({{"t.s", "\tinclude\t\"\\inc.s\"\n"}, {"d/inc.s", ""}}, "-id t.s");
    // The directory d is on the search path and does hold inc.s, so the failure shows that the
    // name was not joined to it.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("can't open \\inc.s"), std::string::npos) << run.err;
    run = run_vam12({{"t.s", "\tinclude\t5\n"}}, "t.s");
    EXPECT_NE(run.err.find("bad file name"), std::string::npos) << run.err;
    run = run_vam12({}, "absent.s");
    EXPECT_EQ(run.status, 1);
    // The whole error output is compared: a main source that can't be opened is reported without a
    // file and line in front, unlike a missing include.
    EXPECT_EQ(run.err, "can't open absent.s\n");
    // A directory is no source.
    run = run_vam12({{"dir.s/x", ""}}, "dir.s");
    // Creating dir.s/x makes dir.s itself a directory.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "dir.s is a directory, not a file to read\n");
    EXPECT_FALSE(run.exists("dir.o"));
}

// Covers three rules at once: a name with a blank is quoted, a file included twice is listed once,
// and a name that would make the line too long goes to a continuation line. Here the line would
// reach 16 + 1 + 70 = 87 characters.
TEST(Input, DependencyLine) {
    std::string long_name(70, 'n');
    AsmResult run = run_vam12({{"t.s", "\tinclude\t\"a b.s\"\n\tinclude\t\"a b.s\"\n\tinclude\t\"" + long_name + "\"\n"},
                               {"a b.s", ""},
                               {long_name, ""}},
                              "-md t.s");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "t.o: t.s \"a b.s\" \\\n " + long_name + "\n");
    EXPECT_FALSE(run.exists("t.o"));
    EXPECT_FALSE(run.exists("t.ls"));
}

// The header name follows -h directly, so -hh.s reads h.s, and the symbol H it defines is usable
// in t.s. A header that can't be opened fails the run.
TEST(Input, HeaderIsReadFirst) {
    AsmResult run = run_vam12({{"t.s", "\tdc.b\tH\n"}, {"h.s", "H:\tequ\t3\n"}}, "-hh.s t.s");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(section_bytes(run.object(), ".text"), hex("03"));
    run = run_vam12({{"t.s", "\tnop\n"}}, "-hmissing.s t.s");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("can't open missing.s"), std::string::npos) << run.err;
}

TEST(Input, PositionOverrides) {
    // The number in #line belongs to the line after it, so bogus is reported at 100 and not 101.
    AsmResult run = assemble("#line 100 \"orig.c\"\n\tbogus\n\tnop\n");
    EXPECT_NE(run.err.find("#error vam12 orig.c:100\tunknown instruction bogus"), std::string::npos) << run.err;
    // After C++ unescaping the source holds two backslashes in the name, and the message shows
    // one: the assembler resolves escapes in this string.
    run = assemble("#line 100 \"dir\\\\x.c\"\n\tbogus\n");
    EXPECT_NE(run.err.find("dir\\x.c:100\t"), std::string::npos) << run.err;
    run = assemble("\t.sfile\t\"gen.c\",40\n\tnop\n\tbogus\n\t.sfile\n\tbogus\n");
    EXPECT_NE(run.err.find("#error vam12 gen.c:41\tunknown instruction bogus"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("#error vam12 t.s:5\tunknown instruction bogus"), std::string::npos) << run.err;
    // The line number must be absolute; the label l is relative to its section and is refused.
    run = assemble("l:\t.sfile\t\"g.c\",l\n");
    EXPECT_NE(run.err.find("relocatable expression not allowed"), std::string::npos) << run.err;
}

// The range 10-12 includes both ends. Each C line is listed as a comment with its own number, in
// place of the .source statement.
TEST(Input, SourceLinesInTheListing) {
    std::string c;
    for (int i = 1; i <= 20; ++i) c += "line " + std::to_string(i) + "\n";
    AsmResult run = run_vam12({{"t.s", "\tnop\n\t.source\t\"prog.c:10-12\"\n\tnop\n"}, {"prog.c", c}}, "-l t.s");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string listing = run.read("t.ls");
    EXPECT_NE(listing.find("; 10 line 10\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("; 12 line 12\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("line 13"), std::string::npos) << listing;
    EXPECT_EQ(listing.find(".source"), std::string::npos) << listing;
    // Just the two nops: listed C lines add no bytes to the section.
    EXPECT_EQ(section_bytes(run.object(), ".text"), hex("a7 a7"));
    run = run_vam12({{"t.s", "\t.source\t\"prog.c:x\"\n"}, {"prog.c", c}}, "-l t.s");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("t.s:1\tbad .source directive"), std::string::npos) << run.err;
}

// A C line of any length (generated tables, long initialisers) is listed
// whole: it is no statement of the assembly, and the object is written.
TEST(Input, LongSourceLinesInTheListing) {
    // This makes a line of 713 characters, longer than the statement that OverlongLineIsDiagnosed
    // expects to be refused.
    const std::string long_line = "int t[] = {" + std::string(700, '1') + "};";
    const std::string c = "int a;\n" + long_line + "\nint b;\n";
    AsmResult run = run_vam12({{"t.s", "\t.source\t\"prog.c:1-3\"\n\tnop\n"}, {"prog.c", c}}, "-l t.s");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.exists("t.o"));
    const std::string listing = run.read("t.ls");
    EXPECT_NE(listing.find("; 2 " + long_line + "\n"), std::string::npos) << listing.substr(0, 300);
    EXPECT_NE(listing.find("; 3 int b;\n"), std::string::npos) << listing;
}

// The carriage return must not become part of the operand la or of end. Nothing after end is
// assembled, so the bytes are one nop and the word 0000 for la, without the 09.
TEST(Input, CrLfLinesAndEnd) {
    AsmResult run = assemble("la:\tnop\r\n\tdc.w\tla\r\n\tend\r\n\tdc.b\t9\r\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(section_bytes(run.object(), ".text"), hex("a7 00 00"));
}

TEST(Input, OverlongLineIsDiagnosed) {
    // The statement itself is short; the 600 trailing blanks count towards the length.
    std::string line = "\tdc.b\t1" + std::string(600, ' ') + "\n\tdc.b\t2\n";
    AsmResult run = assemble(line);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("t.s:1\tline too long\n"), std::string::npos) << run.err;
    EXPECT_FALSE(run.exists("t.o"));
}

}  // namespace

namespace {

TEST(Input, EndlessNestingStops) {
    AsmResult run = assemble("m:\tmacro\n\tm\n\tendm\n\tm\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("t.s:4\tnesting too deep\n"), std::string::npos) << run.err.substr(0, 300);
    run = run_vam12({{"t.s", "\tinclude\t\"t.s\"\n"}}, "t.s");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nesting too deep"), std::string::npos) << run.err.substr(0, 300);
}

}  // namespace

namespace {

// With two calls in each body, stopping only the innermost one would let every level go on to its
// second call, doubling the work per level: 20 levels would already mean over a million calls. The
// error therefore has to end the whole expansion, and for includes likewise. A regression would
// show as a test that hardly ends.
TEST(Input, InputsCallingThemselvesTwiceStopQuickly) {
    AsmResult run = assemble("m:\tmacro\n\tm\n\tm\n\tendm\n\tm\n\tnop\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nesting too deep"), std::string::npos) << run.err.substr(0, 300);
    run = run_vam12({{"t.s", "\tinclude\t\"t.s\"\n\tinclude\t\"t.s\"\n"}}, "t.s");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nesting too deep"), std::string::npos) << run.err.substr(0, 300);
}

}  // namespace
