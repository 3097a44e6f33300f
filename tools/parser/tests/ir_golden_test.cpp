// Small C files through vpm12: their intermediate files must pass the
// strict reader and hold the records the writer's lowering promises.
#include <algorithm>

#include "tools/parser/testing/ir_reader.h"
#include "test_support.h"

using parser_test::run_vpm12;
using parser_test::ScratchDir;

namespace {

// Result of one compiler run: exit status and messages, the raw output file, and that file as the
// strict reader sees it. Tests look at run.status or read.ok before trusting the lines.
struct Compiled {
    parser_test::RunResult run;
    std::string bytes;
    IrReadResult read;
};

// Runs vpm12 on the source as t.c in a fresh scratch directory. The caller's options come first,
// then the output and input names. Everything a test needs is copied into the result, because the
// directory object ends with this call.
Compiled compile(const std::string& source, std::vector<std::string> options = {}) {
    ScratchDir dir;
    dir.write("t.c", source);
    options.insert(options.end(), {"-o", "t.i", "t.c"});
    Compiled c;
    c.run = run_vpm12(dir, options);
    // A failed compile may leave no t.i. An empty string stands for that here, and the error tests
    // compare with it.
    c.bytes = dir.exists("t.i") ? dir.read("t.i") : "";
    c.read = read_intermediate(c.bytes);
    return c;
}

// True when `want` appears in `lines` as consecutive lines (prefix match).
bool has_sequence(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
    // The bound is written as a sum because the sizes are unsigned: lines.size() - want.size()
    // would wrap to a huge number when more lines are wanted than exist.
    for (size_t i = 0; i + want.size() <= lines.size(); ++i) {
        // Each wanted text has to match from column 0 of its line, and the rest of the line is
        // free, so "150 EXPRESSION (105" accepts any operands. After a partial match the search
        // restarts one line further on, so overlapping runs are found. An empty want matches at
        // once.
        size_t j = 0;
        while (j < want.size() && lines[i + j].rfind(want[j], 0) == 0) ++j;
        if (j == want.size()) return true;
    }
    return false;
}

// One text with a newline after each line. It serves failure messages, and also searches for a
// fragment in the middle of a record, which has_sequence cannot find because it matches from the
// start of a line.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// Builds the string value by value, so zero bytes are kept; a string made from a plain C literal
// would stop at the first one. Taking ints lets values above 127 be listed without a cast.
std::string hex_bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(char(v));
    return s;
}

// Compares raw bytes instead of the reader's text, so a mistake shared by writer and reader cannot
// hide here. Both runs are searched for anywhere in the file, which leaves their position and the
// header open.
TEST(IrGolden, AssignmentAndDefinitionBytes) {
    Compiled c = compile("int x;\nvoid f(void) { x = 1; }\n");
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    ASSERT_TRUE(c.read.ok) << c.read.error;
    std::string assign = hex_bytes({0x96, 0x88, 0x03, 0x00, 0x03, 0x02, 0x00, 0x00, 0x81, 0x78,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00,
                                    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    std::string definition = hex_bytes({0x83, 0x00, 0x02, 0x00, 0x00, 0x81, 0x78, 0x93, 0x02,
                                        0x00, 0x00, 0x00, 0xD2});
    EXPECT_NE(c.bytes.find(assign), std::string::npos);
    EXPECT_NE(c.bytes.find(definition), std::string::npos);
}

// Each source must compile cleanly and show the given run of records.
TEST(IrGolden, StatementLowering) {
    // The lines are prefixes of records that must follow each other without a gap. The name only
    // labels failures.
    struct Case {
        const char* name;
        const char* source;
        std::vector<std::string> lines;
    };
    // In "while", GOTO L5 enters at the test below the body, and BRANCH_NE L3 goes back up while x
    // is not zero. In "if and", both operands branch to the same L3, so a false a skips b and the
    // call. The switch has no default, so its table sends values other than 1 and 5 to L9.
    // Addresses 0x40 and 0x140 show as 64 and 320, and only the first carries s1000. An empty
    // literal is a single zero INTEGER, not a STRING record.
    const Case cases[] = {
        {"while", "int x; void f(void); void g(void) { while (x) f(); }",
         {"139 GOTO L5", "140 LABEL L3", "20 LINE", "150 EXPRESSION (105",
          "140 LABEL L5 1 head", "143 BRANCH_NE L3"}},
        {"if and", "int a, b; void f(void); void g(void) { if (a && b) f(); }",
         {"138 BRANCH_EQ L3", "138 BRANCH_EQ L3", "20 LINE", "150 EXPRESSION (105",
          "140 LABEL L3 0"}},
        {"return in void", "void g(void) { return; }",
         {"218 ARGUMENT_BYTES 0", "20 LINE 1", "146 RETURN", "211 FUNCTION_END"}},
        {"negate in place", "int x; void g(void) { x = -x; }",
         {"150 EXPRESSION (114 3 (0 3 name(0 81 \"x\") 0 c0 m))"}},
        {"asm call", "void g(void) { _asm(\"nop\"); }",
         {"150 EXPRESSION (113 3 (0 3/s0800 name(0 84 \"_asm\") 0 c0 m) \"nop\")"}},
        {"calls", "void f(void); int h(int); void g(void) { f(); h(1); }",
         {"150 EXPRESSION (105 2 ", "20 LINE", "150 EXPRESSION (169 3 (0 3/s0800 name(0 84 \"h\") 0 c0 m) (0 3 name(0) 1 c0 v))"}},
        {"absolute leaves", "void g(void) { *(int *)0x40 = 1; *(int *)0x140 = 2; }",
         {"150 EXPRESSION (136 3 (0 3/s1000 name(0) 64 c0 m)", "20 LINE",
          "150 EXPRESSION (136 3 (0 3 name(0) 320 c0 m)"}},
        {"small switch", "int a; void g(int n) { switch (n) { case 1: a = 1; break; case 5: a = 2; } }",
         {"185 SWITCH_TABLE L7 default L9 cases 2 kind 2 | list 1:L3 5:L5", "130 CASE_LABEL L9 0"}},
        {"literal once", "char *p; void g(void) { p = \"hi\"; p = \"hi\"; }",
         {"184 LITERAL 0 name(3)", "148 STRING 2 \"hi\"", "210 DATA_END"}},
        {"empty literal", "char *p; void g(void) { p = \"\"; }",
         {"184 LITERAL 0 name(3)", "137 INTEGER 1 0", "210 DATA_END"}},
        {"do while", "int x; void g(void) { do x--; while (x); }",
         {"140 LABEL L3 1", "20 LINE 1", "150 EXPRESSION (139", "140 LABEL L5 1", "143 BRANCH_NE L3"}},
    };
    for (const Case& c : cases) {
        Compiled out = compile(c.source);
        EXPECT_EQ(out.run.status, 0) << c.name << ": " << out.run.err;
        // EXPECT is used in place of ASSERT so that one failing case does not stop the ones after
        // it.
        EXPECT_TRUE(out.read.ok) << c.name << ": " << out.read.error;
        EXPECT_TRUE(has_sequence(out.read.lines, c.lines)) << c.name << ":\n" << joined(out.read.lines);
    }
}

TEST(IrGolden, LiteralsUsedTwiceKeepOneLabel) {
    // The two uses assign different variables, so the single 184 record must come from equal text,
    // not from a repeated statement.
    Compiled c = compile("char *p, *q; void g(void) { p = \"same\"; q = \"same\"; }");
    ASSERT_TRUE(c.read.ok) << c.read.error;
    EXPECT_EQ(std::count_if(c.read.lines.begin(), c.read.lines.end(),
                            [](const std::string& l) { return l.rfind("184 ", 0) == 0; }),
              1);
    // A text of exactly 255 characters is followed by an empty STRING record before the data ends,
    // whereas the two characters of "hi" above need only their own record.
    std::string long_text(255, 'a');
    Compiled l = compile("char *p; void g(void) { p = \"" + long_text + "\"; }");
    ASSERT_TRUE(l.read.ok) << l.read.error;
    EXPECT_TRUE(has_sequence(l.read.lines, {"184 LITERAL", "148 STRING 255", "148 STRING 0 \"\"",
                                            "210 DATA_END"}));
}

TEST(IrGolden, CompoundLiterals) {
    // The sizeof operand has three ints of 2 bytes each, hence the constant 6 looked for below. It
    // must be folded without creating a third literal's value.
    const char* source =
        "int *gp = (int []){ 1, 2, 3 };\n"
        "int t(void) { int *p; p = (int []){ 4, 5 }; return p[1] + sizeof((int []){ 1, 2, 3 }); }\n";
    // The option is required: the same source is compiled again without it at the end and must be
    // refused.
    Compiled c = compile(source, {"-c99"});
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    ASSERT_TRUE(c.read.ok) << c.read.error;
    // The file-level literal is static data whose address initialises gp.
    EXPECT_TRUE(has_sequence(c.read.lines, {"131 DATA 0 name(0 81 \"gp\")", "192 ADDRESS_WORD name(3 81"}))
        << joined(c.read.lines);
    // In a function: (initialisation of the temporary, its decayed address).
    EXPECT_NE(joined(c.read.lines).find("(168 11/t0000 (136 14/z4"), std::string::npos);
    // sizeof of a literal is the array's size.
    EXPECT_NE(joined(c.read.lines).find("(0 5 name(0) 6 c0 v)"), std::string::npos);
    Compiled strict = compile(source);
    EXPECT_EQ(strict.run.status, 1);
    EXPECT_NE(strict.run.err.find("unexpected compound literal"), std::string::npos);
}

// Errors of whole programs: each is reported and no output is left.
TEST(IrGolden, ProgramErrors) {
    // The message is a fragment looked for anywhere in the error output, so file and line prefixes
    // do not matter.
    struct Case {
        std::string source;
        std::vector<std::string> options;
        const char* message;
    };
    const std::string long_asm(300, 'n');
    // Several cases share one rule: a structure produced by a call or an assignment is a value, so
    // its members cannot be assigned, incremented or have their address taken. The nested union
    // case checks this through a longer member path. The undeclared h is an error only because of
    // -p; the last check of this test calls one without it and succeeds.
    const Case cases[] = {
        {"int f(int a); int g(void) { return f(1, 2); }", {}, "too many arguments"},
        {"int f(int a, int b); int g(void) { return f(1); }", {}, "missing argument"},
        {"int g(void) { return h(1); }", {"-p"}, "missing prototype"},
        {"struct S { unsigned b : 3; } s; unsigned g(void) { return sizeof(s.b); }", {},
         "invalid sizeof(type)"},
        {"struct S { int a, b; }; struct S f(void); void g(void) { f().b = 1; }", {}, "invalid lvalue"},
        {"struct S { int a, b; } s, t; void g(void) { (s = t).b = 1; }", {}, "invalid lvalue"},
        {"struct S { int a, b; } s, t; int *p; void g(void) { p = &(s = t).a; }", {}, "invalid lvalue"},
        {"struct S { int a, b; }; union U { struct S d; struct { char c; struct S e; } w; } v; struct S f(void);"
         " void g(void) { (v.w.e = f()).b++; }",
         {}, "invalid lvalue"},
        {"struct S { int a; } *p; int g(void) { return p->c; }", {}, "c not a member"},
        {"int x; void g(void) { _asm(x); }", {}, "bad _asm() argument type"},
        {"void g(void) { _asm(); }", {}, "missing _asm() argument"},
        {"void g(void) { _asm(\"" + long_asm + "\"); }", {}, "_asm string too long"},
        {"int g(int *p) { return p * 2; }", {}, "invalid pointer operation"},
        {"int x; int g(void) { return x + ; }", {}, "missing expression"},
        {"int a[10 / 0];", {}, "zero divide"},
        {"struct S { char t[4]; }; struct S f(void); char *p; void g(void) { p = f().t; }",
         {"-sa"}, "invalid lvalue"},
        {"int a[10 % 0];", {}, "zero modulus"},
    };
    for (const Case& c : cases) {
        Compiled out = compile(c.source, c.options);
        // The status must be exactly 1, so a crash or another exit code fails the test even if the
        // message was printed.
        EXPECT_EQ(out.run.status, 1) << c.source;
        EXPECT_NE(out.run.err.find(c.message), std::string::npos) << c.source << "\n" << out.run.err;
        EXPECT_EQ(out.bytes, "") << c.source;
    }
    // Member at offset 0: no addition; a call without a prototype warns only when asked.
    Compiled ok = compile("struct S { int a, b; } *p; int g(void) { return p->a + h(); }");
    ASSERT_EQ(ok.run.status, 0) << ok.run.err;
    // The operand of 107 is p itself. An added offset would put another node between the two.
    EXPECT_NE(joined(ok.read.lines).find("(107 3 (0 11/t0000 name(0 81 \"p\") 0 c0 m))"),
              std::string::npos)
        << joined(ok.read.lines);
}

// Warnings that need extra checks appear only when warnings are asked for.
TEST(IrGolden, WarningsOfTestsShiftsAndCasts) {
    // Each expression provokes one warning: the assignment of 0 in the if, a shift by the full 16
    // bits of an int, 5e9 beyond the range of int, and an unsigned char that can never exceed 300.
    const char* source =
        "unsigned char c; int x; long l;\n"
        "int g(void) { if (x = 0) return 1; l = x << 16; x = (int)5e9; return c > 300; }\n";
    Compiled quiet = compile(source);
    EXPECT_EQ(quiet.run.status, 0);
    // Without -w1 the error output must be completely empty, not merely free of these four texts.
    EXPECT_EQ(quiet.run.err, "");
    Compiled loud = compile(source, {"-w1"});
    // Warnings leave the exit status at 0.
    EXPECT_EQ(loud.run.status, 0);
    for (const char* text : {"constant assignment in a test", "shift count out of range",
                             "float value too large for integer cast", "compare out of range"})
        EXPECT_NE(loud.run.err.find(text), std::string::npos) << text << "\n" << loud.run.err;
    // x << 16 is 0 and c > 300 is false whatever the warnings.
    EXPECT_TRUE(has_sequence(quiet.read.lines, {"150 EXPRESSION (136 6 (0 6 name(0 81 \"l\") 0 c0 m) (0 3 name(0) 0 c0 v))"}))
        << joined(quiet.read.lines);
}

// Whole dumps of the small programs in ir_golden/: each X.c must give X.dump
// (header strings left out). A deliberate change of the output updates the
// .dump file.
TEST(IrGolden, WholeDumps) {
    // The folder is read from the source tree, so a new .c file with its .dump beside it is
    // compared without being listed here.
    std::filesystem::path folder = std::filesystem::path(VT_SOURCE_DIR) / "tools/parser/tests/ir_golden";
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".c") continue;
        ScratchDir dir;
        std::string name = entry.path().filename().string();
        dir.write(name, parser_test::read_file(entry.path()));
        auto run = run_vpm12(dir, {"-o", "out.i", name});
        // A failed compile or read ends the whole test, while a differing dump below only records
        // a failure and lets the other files be compared.
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        IrReadResult r = read_intermediate(dir.read("out.i"));
        ASSERT_TRUE(r.ok) << name << ": " << r.error;
        std::string got;
        // Only lines beginning with lower-case "header" or "string" are dropped. Records such as
        // "148 STRING" begin with their number and stay in the comparison.
        for (const std::string& line : r.lines)
            if (line.rfind("header", 0) != 0 && line.rfind("string", 0) != 0) got += line + "\n";
        std::filesystem::path dump = entry.path();
        dump.replace_extension(".dump");
        // The texts must be equal to the last character. Every line gets a newline, so the .dump
        // file must end with one too.
        EXPECT_EQ(got, parser_test::read_file(dump)) << name;
        ++compared;
    }
    // Without this check the test would pass after comparing nothing, for example if the folder
    // held no .c files.
    EXPECT_GT(compared, 0);
}

TEST(IrGolden, ErrorsLeaveNoOutput) {
    // The left side is a constant, which has no storage to assign to.
    Compiled c = compile("int x; void g(void) { 5 = x; }");
    EXPECT_EQ(c.run.status, 1);
    EXPECT_NE(c.run.err.find("invalid lvalue"), std::string::npos) << c.run.err;
    EXPECT_EQ(c.bytes, "");
}

}  // namespace
