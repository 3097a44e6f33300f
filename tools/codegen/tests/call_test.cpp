// Calls: structure arguments (near, far and global), structure results and
// the frame they take, through the parser and the generator, the text
// assembled by vam12; and programs that check their own results on vsim.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/codegen/tests/test_support.h"

namespace {

using cg_test::RunResult;
using cg_test::ScratchDir;

// Parses and generates `source` (optimiser off) with the generator options
// `options`; the text must assemble without a diagnostic for that processor.
std::string compile_source(const ScratchDir& dir, const std::string& source, const std::vector<std::string>& options) {
    // The stages hand files on inside the scratch directory: t.c goes to the parser, its t.i to
    // the generator, and t.s is read back for the assembler. The checks are EXPECTs because a
    // function that returns a value cannot use ASSERT, so after a failed stage the later ones
    // still run and may add failures of their own.
    dir.write("t.c", source);
    RunResult parsed = cg_test::run_program(dir, "vpm12", {"-o", "t.i", "t.c"});
    EXPECT_EQ(parsed.status, 0) << parsed.err << parsed.out;
    // The caller's options are copied, since the unchanged list is needed again below to choose
    // the assembler's processor.
    std::vector<std::string> g = options;
    g.insert(g.end(), {"-no", "-o", "t.s", "t.i"});
    RunResult generated = cg_test::run_program(dir, "vgm12", g);
    EXPECT_EQ(generated.status, 0) << generated.err << generated.out;
    // Output with a zero status fails too, so a mere warning from the generator is caught.
    EXPECT_EQ(generated.err + generated.out, "");
    std::string text = dir.read("t.s");
    // The processor comes from the same options the generator got, so S12X text is not judged by
    // the HCS12 instruction set or the other way round.
    RunResult assembled = cg_test::assemble(dir, text, cg_test::assembler_processor(options));
    EXPECT_EQ(assembled.status, 0) << assembled.err << assembled.out << "\n" << text;
    EXPECT_EQ(assembled.err + assembled.out, "") << text;
    return text;
}

// One row of a shape table: a source, the generator options for it and the text expected in the
// result. Sources may be shared between rows, as kFarStructs is for -t2 and -t3.
struct Shape {
    const char* what;
    const char* source;
    std::vector<std::string> options;
    // Plain substrings of the whole unit's text, tabs and label numbers included. A string of
    // several lines demands that those instructions follow each other directly; separate strings
    // may match in any order.
    std::vector<const char*> present;
    // These must not occur anywhere in the unit, so a string listed here must not be legitimate
    // code in another function of the same source.
    std::vector<const char*> absent;
};

void check_shapes(const std::vector<Shape>& shapes) {
    for (const Shape& c : shapes) {
        ScratchDir dir;
        std::string text = compile_source(dir, c.source, c.options);
        for (const char* p : c.present) EXPECT_NE(text.find(p), std::string::npos) << c.what << "\n" << p << "\n" << text;
        for (const char* a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << c.what << "\n" << a << "\n" << text;
    }
}

// Both functions are @far because the HCS12 can switch PPAGE only from a far or interrupt
// function. The odd sizes force a single byte beside the words: 3 bytes are one byte and one word,
// 7 bytes are one byte and a loop of three words.
const char* const kFarStructs =
    "struct s3 { char c[3]; }; struct s7 { char c[7]; };\n"
    "@far struct s3 f3; @far struct s7 f7;\n"
    "extern int u3(struct s3); extern int u7(struct s7);\n"
    "@far int g(void) { return u3(f3) + u7(f7); }\n"
    "@far int h(@far struct s7 *p) { return u7(*p); }\n";

// g3 is @gpage alone and is reached through the page of __sgdata, while h9 is also @far and needs
// the page of its own address. The 9 bytes are copied as one byte and four words, hence the count
// of 4 in the expected loop.
const char* const kGlobalStructs =
    "struct s3 { char c[3]; }; struct s9 { char c[9]; };\n"
    "@gpage struct s3 g3; @far @gpage struct s9 h9;\n"
    "extern int u3(struct s3); extern int u9(struct s9);\n"
    "int g(void) { return u3(g3) + u9(h9); }\n"
    "int h(@far @gpage struct s9 *p) { return u9(*p); }\n";

// The copies run from the end of the structure to its start, because the stack grows downwards and
// the bytes must end up in ascending order. For f7, Y starts at _f7+7, the first pre-decrement
// reads offset 6, and the three words then come from offsets 4, 2 and 0.
TEST(Calls, FarStructureArgumentsAreReadThroughTheirPage) {
    check_shapes({
        {"HCS12: a named far structure loads PPAGE before its bytes are read", kFarStructs, {"-t2"},
         {"\tldaa\t#page(_f3)\n\tstaa\tPPAGE\n\tldab\t_f3+2\n\tpshb\n\tldd\t_f3\n\tpshd\n\tjsr\t_u3\n",
          "\tldaa\t#page(_f7)\n\tstaa\tPPAGE\n\tldy\t#_f7+7\n\tldab\t1,-y\n\tpshb\n\tldab\t#3\n"},
         {}},
        {"HCS12: a structure through a far pointer takes the page from A and its offset from X", kFarStructs,
         {"-t2"},
         {"\tstaa\tPPAGE\n\tleay\t7,x\n\tldab\t1,-y\n\tpshb\n\tldab\t#3\nL01:\tmovw\t2,-y,2,-s\n\tdbne\tb,L01\n"},
         {"OFST-4"}},
        {"S12X: far data goes through RPAGE", kFarStructs, {"-t3"},
         {"\tmovb\t#page(_f3),RPAGE\n\tldab\t_f3+2\n", "\tstaa\tRPAGE\n\tleay\t7,x\n"},
         {"PPAGE"}},
        {"S12X: global structures are read with global loads, GPAGE set back after them", kGlobalStructs,
         {"-t3"},
         {"\tmovb\t#phigh(__sgdata),GPAGE\n\tgldab\t_g3+2\n\tpshb\n\tgldd\t_g3\n\tpshd\n"
          "\tmovb\t#phigh(__sgconst),GPAGE\n\tjsr\t_u3\n",
          "\tmovb\t#phigh(_h9),GPAGE\n\tldy\t#plow(_h9+9)\n\tgldab\t1,-y\n\tpshb\n\tldab\t#4\n"
          "L4:\tgldx\t2,-y\n\tpshx\n\tdbne\tb,L4\n\tmovb\t#phigh(__sgconst),GPAGE\n\tjsr\t_u9\n",
          "\tstaa\tGPAGE\n\tleay\t9,x\n\tgldab\t1,-y\n"},
         {"movw\t2,-y"}},
    });
}

// struct big is four 2-byte ints, so a frame of 8 holds exactly one object or one result slot. In
// g nothing is reserved, and the 4 bytes removed after each call are the int argument and the
// result address, which is pushed last.
TEST(Calls, ResultAssignedDirectlyTakesNoFrameSlot) {
    const char* source =
        "struct big { int a[4]; };\n"
        "extern struct big mk(int); extern struct big twice(struct big); extern double mkd(int);\n"
        "extern int use(struct big);\n"
        "struct big gv; double gd;\n"
        "void g(void) { gv = mk(1); gd = mkd(2); }\n"
        "int h(void) { struct big l; l = mk(2); return l.a[1]; }\n"
        "void k(struct big *p) { *p = mk(3); }\n"
        "void n(void) { gv = twice(mk(4)); }\n"
        "int u(void) { return use(mk(5)); }\n";
    // The absent string covers all five functions: 16 bytes would mean a second 8-byte object, for
    // example a result slot beside the local l in h.
    check_shapes({
        {"the call writes straight into the assigned object, which is all the frame holds", source, {"-t2"},
         {"_g:\n\tldd\t#1\n\tpshd\n\tldd\t#_gv\n\tpshd\n\tjsr\t_mk\n\tleas\t4,s\n"
          "\tldd\t#2\n\tpshd\n\tldd\t#_gd\n\tpshd\n\tjsr\t_mkd\n\tleas\t4,s\n\trts\n",
          "_h:\n\tleas\t-8,s\nOFST:\tset\t8\n",
          // through a pointer the callee could read the object it stores: a slot
          "_k:\n\tpshd\n\tleas\t-8,s\nOFST:\tset\t8\n",
          // an inner result passed on as an argument keeps its slot; the outer one needs none
          "_n:\n\tleas\t-8,s\nOFST:\tset\t8\n",
          // a result that is not assigned is kept in a slot of its own
          "_u:\n\tleas\t-8,s\n"},
         {"leas\t-16,s"}},
    });
}

// Expected numbering: g's text takes L4 for its branch and its definition, h's first text still
// branches to L4, and the "$N" in h's second text moves on to L01, which the "$L" after it then
// names as well.
TEST(Calls, InlineAssemblyLabelLastsTheUnit) {
    ScratchDir dir;
    std::string text = compile_source(dir,
                                      "void g(void) { _asm(\"bra $L\\n$L:\\n\"); }\n"
                                      "void h(void) { _asm(\"bra $L\\n\"); _asm(\"$N:\\nbra $L\\n\"); }\n",
                                      {"-t2"});
    // The later text of the unit goes on with the label of the earlier one
    // until a "$N" starts the next.
    EXPECT_EQ(cg_test::count_lines_with(text, "bra L4"), 2) << text;
    // Only g defines the label; a second definition would be a duplicate symbol for the assembler.
    EXPECT_EQ(cg_test::count_lines_with(text, "L4:"), 1) << text;
    EXPECT_NE(text.find("L01:\nbra L01\n"), std::string::npos) << text;
}

// Compiles, links and runs each program on both processors it names, with
// the optimiser on and off; each returns 0 when all its checks hold.
struct Program {
    const char* what;
    // A complete program whose main returns a different number for each failed check, so the
    // status in a failure message points to the check.
    const char* source;
    // The processors to run on. Programs with @gpage objects set only s12x, and a row with both
    // flags false would run nothing and still pass.
    bool hcs12, s12x;
};

// A program enabled for both processors runs four times, each in a new scratch directory so that
// no run sees another's files.
void run_programs(const std::vector<Program>& programs) {
    for (const Program& p : programs) {
        for (bool s12x : {false, true}) {
            if (!(s12x ? p.s12x : p.hcs12)) continue;
            for (bool optimise : {false, true}) {
                ScratchDir dir;
                std::string log;
                int status = cg_test::compile_link_run(dir, p.source, optimise, s12x, &log);
                EXPECT_EQ(status, 0) << p.what << (s12x ? " (S12X" : " (HCS12") << (optimise ? ", optimised)" : ")")
                                     << "\n" << log;
            }
        }
    }
}

// The expected values follow from mk(k) filling k to k+3. In local, l.a[3] is 5, so 5 * 100 + 77
// is 577, and the guard of 77 shows a store that runs over its neighbour in the frame. store
// doubles 3 to 6 into 6 to 12, and the nested twice calls turn the third element 3 into 12.
TEST(Calls, ProgramsPassAndReturnStructures) {
    run_programs({
        {"results assigned straight to globals, locals, through pointers and passed on",
         "struct big { int a[4]; };\n"
         "static struct big mk(int k) { struct big b; int i; for (i = 0; i < 4; ++i) b.a[i] = k + i; return b; }\n"
         "static struct big twice(struct big b) { int i; for (i = 0; i < 4; ++i) b.a[i] *= 2; return b; }\n"
         "static double half(int k) { return k / 2.0; }\n"
         "struct big gv; double gd;\n"
         "static int local(void) { int guard = 77; struct big l; l = mk(2); return l.a[3] * 100 + guard; }\n"
         "static void store(struct big *p) { *p = twice(mk(3)); }\n"
         "int main(void) {\n"
         "  struct big m;\n"
         "  gv = mk(1); if (gv.a[0] != 1 || gv.a[3] != 4) return 1;\n"
         "  gd = half(5); if (gd != 2.5) return 2;\n"
         "  if (local() != 577) return 3;\n"
         "  store(&m); if (m.a[0] != 6 || m.a[3] != 12) return 4;\n"
         "  gv = twice(twice(mk(1))); if (gv.a[2] != 12) return 5;\n"
         "  return 0;\n}\n",
         true, true},
    });
}

// weigh multiplies each byte by its position, so two different bytes that change places alter the
// sum: 1, 2, 3 gives 1 + 4 + 9 = 14, and the nine descending bytes give 165, or 166 through via
// with k = 1.
TEST(Calls, FarStructureArgumentsArriveWhole) {
    // In the @nostack program ns(1, q5) is 1 + 5 * 100 + 1 = 502, which fails if k is lost while D
    // carries the page. In the last program g5 sums to 55, less k: 42 * 100 + 54 is 4254, and 55 -
    // 2 is 53.
    run_programs({
        {"global structures of 3, 4, 7 and 9 bytes, named and through a far global pointer",
         "struct s3 { char c[3]; }; struct s7 { char c[7]; }; struct pair { int a, b; };\n"
         "struct s9 { char c[9]; };\n"
         "@gpage struct s3 g3 = {{1, 2, 3}};\n"
         "@gpage struct s7 g7 = {{1, 2, 3, 4, 5, 6, 7}};\n"
         "@far @gpage struct pair gp = {5, 6};\n"
         "@far @gpage struct s9 h9 = {{9, 8, 7, 6, 5, 4, 3, 2, 1}};\n"
         "const int konst = 9;\n"
         "static int weigh(const char *c, int n) { int i, s = 0; for (i = 0; i < n; ++i) s += (i + 1) * c[i];"
         " return s; }\n"
         "static int f3(struct s3 s) { return weigh(s.c, 3); }\n"
         "static int f7(struct s7 s) { return weigh(s.c, 7); }\n"
         "static int f9(int k, struct s9 s) { return k + weigh(s.c, 9); }\n"
         "static int fp(struct pair p) { return p.a * 10 + p.b; }\n"
         "static int via(@far @gpage struct s9 *p) { return f9(1, *p); }\n"
         "int main(void) {\n"
         "  if (f3(g3) != 14) return 1;\n"
         "  if (f7(g7) != 140) return 2;\n"
         "  if (fp(gp) != 56) return 3;\n"
         "  if (f9(0, h9) != 165) return 4;\n"
         "  if (via(&h9) != 166) return 5;\n"
         // GPAGE holds the constants' page again after each argument
         "  if (konst != 9) return 6;\n"
         "  return 0;\n}\n",
         false, true},
        {"a function without stack frame gets its register argument after the far structure's copy, "
         "which needs D for the page",
         "struct s5 { char c[5]; };\n"
         "@far const struct s5 q5 = {{1, 2, 3, 4, 5}};\n"
         "struct s5 n5 = {{3, 0, 0, 0, 1}};\n"
         "int a = 3, b = 4;\n"
         "@nostack int ns(int k, struct s5 s) { return s.c[0] + s.c[4] * 100 + k; }\n"
         "@nostack int ns2(int k, int m) { return k * 10 + m; }\n"
         "@far int far_caller(void) { return ns(1, q5); }\n"
         "int main(void) {\n"
         "  if (far_caller() != 502) return 1;\n"
         "  if (ns(7, n5) != 110) return 2;\n"
         "  if (ns2(1, a + b) != 17) return 3;\n"
         "  return 0;\n}\n",
         true, true},
        {"a global structure for a function without stack frame",
         "struct s5 { char c[5]; };\n"
         "@gpage struct s5 g5 = {{6, 7, 8, 9, 10}};\n"
         "@nostack int ns(int k, struct s5 s) { return s.c[0] + s.c[4] * 100 + k; }\n"
         "int main(void) { return ns(2, g5) == 1008 ? 0 : 1; }\n",
         false, true},
        {"a one-byte and a five-byte far structure, named and through a far pointer",
         "struct s1 { char c; }; struct s5 { char c[5]; };\n"
         "@far struct s1 f1 = {42}; @far struct s5 f5 = {{1, 2, 3, 4, 5}};\n"
         "static int g1(struct s1 s) { return s.c; }\n"
         "static int g5(struct s5 s, int k) { return s.c[0] + 2 * s.c[1] + 3 * s.c[2] + 4 * s.c[3] + 5 * s.c[4]"
         " - k; }\n"
         "@far int named(void) { return g1(f1) * 100 + g5(f5, 1); }\n"
         "@far int pointed(@far struct s5 *p) { return g5(*p, 2); }\n"
         "int main(void) {\n"
         "  if (named() != 4254) return 1;\n"
         "  if (pointed(&f5) != 53) return 2;\n"
         "  return 0;\n}\n",
         true, true},
    });
}

}  // namespace
