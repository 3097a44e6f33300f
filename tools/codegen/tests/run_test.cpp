// C programs compiled by vtm12 (optimiser on and off), linked by vbind with
// the run-time library and run on vsim: each program checks its own results
// and exits with 0 when every one is right, else with the number of the first
// wrong check.
#include <gtest/gtest.h>

#include <string>

#include "tools/codegen/tests/test_support.h"

namespace {

using cg_test::RunResult;
using cg_test::ScratchDir;

// Compiles, links and runs `source` for the HCS12 or the HCS12X; returns
// vsim's status (or -1000 - stage on a failed compile or link, with the log
// in `log`).
int compile_and_run(const ScratchDir& dir, const std::string& source, bool optimise, bool s12x, std::string* log) {
    // The stages hand their work on through fixed file names in `dir`: p.c goes to the compiler,
    // p.o to the linker and p.h12 to the simulator. A name changed here or in one of the argument
    // lists below has to change in the stage that reads it as well.
    dir.write("p.c", source);
    // `s12x` decides three things that have to agree within one run: this processor option, the
    // linker command file and the simulator's -x. The include path is joined to -i as a single
    // argument, and the std::string around the macro turns the + into string concatenation, since
    // two character arrays cannot be added.
    std::vector<std::string> c = {s12x ? "+s12x" : "+hcs12", "-i" + std::string(VT_SOURCE_DIR) + "/runtime/include"};
    // The optimiser is on by default, so only the unoptimised variant needs an option.
    if (!optimise) c.push_back("-no");
    c.push_back("p.c");
    // The result carries the exit status and both output streams. The log is assigned from it and
    // only extended by the later stages, so whatever the caller's string held before is dropped,
    // and after a failure the log ends with the text of the stage that failed. `log` is written
    // without a test for null, so the caller must pass a real string.
    RunResult compiled = cg_test::run_program(dir, "vtm12", c);
    *log = compiled.err + compiled.out;
    // An exit status of 0 is not enough: a compiler that reports success but leaves no p.o also
    // counts as a failed compile. The value is -1000 - 1 for stage 1, and returning here keeps the
    // linker from running without its input, which would bury the compiler's message under a
    // second error.
    if (compiled.status != 0 || !dir.exists("p.o")) return -1001;
    // The command file comes from the build tree, unlike the headers, which come from the source
    // tree, so the libraries must have been built before this test runs. The parentheses around
    // the conditional are needed because + binds tighter than ?:, and without them the joined
    // string would become the condition. The command file precedes p.o in the argument list.
    RunResult linked = cg_test::run_program(
        dir, "vbind", {"-o", "p.h12", std::string(VT_BUILD_DIR) + (s12x ? "/lib/hcs12x.lkf" : "/lib/hcs12.lkf"), "p.o"});
    *log += linked.err + linked.out;
    // Stage 2 gives -1002. The programs number their checks from 1 upwards, so a negative status
    // in this range cannot be mistaken for the number of a wrong check.
    if (linked.status != 0) return -1002;
    std::vector<std::string> sim = {"-n", "-c2000000"};
    // Code built with +s12x is run with the matching simulator option; an HCS12 program gets none.
    if (s12x) sim.push_back("-x");
    sim.push_back("p.h12");
    // The simulator's output joins the log even when the program succeeds. That costs nothing in a
    // good run, because the caller prints the log only when the status differs from 0.
    RunResult ran = cg_test::run_program(dir, "vsim", sim);
    *log += ran.err + ran.out;
    // The status is passed on unchanged, so it names the check directly. The numbers are names and
    // not positions: in the first program the check of `ul + 0x10000UL` is fourth in line but
    // returns 7, so a status of 7 points there and not to the end of the program. A program stops
    // at its first wrong check, and later ones may be wrong as well.
    return ran.status;
}

// Each of the 19 programs is built and run four times, for two processors with the optimiser off
// and on, which makes 76 runs. Comparing the four results of one program narrows down an error: a
// failure only in the optimised runs points to the optimiser, one only on the HCS12X to code
// chosen for that processor, and one in all four to something they share. A new program must
// therefore be valid for both processors and must not rely on either setting of the optimiser.
TEST(Run, ProgramsComputeTheRightValues) {
    struct Case {
        // Names the property the program checks. It opens the failure message, so it should tell
        // the reader which part of the code generator to look at.
        const char* what;
        // A complete C program. The adjacent string literals join into one text, so the \n at the
        // end of each piece is what separates the source lines. Within one program every check
        // returns its own number, starting from 1, and 0 is kept for the end of main; a number
        // used twice would leave the failing check in doubt.
        const char* source;
    };
    // Many operands are chosen so that a wrong width or sign shows. 200 * 250 is 50000, too large
    // for a signed 16-bit int. 0xC3A5F00F >> 15 is 0x1874B, which narrows to 0x874B. ~200 is -201
    // as an int but 55 once stored in an unsigned char. 70000L * 70000L is 4900000000, which wraps
    // by 2^32 to 605032704. 70000 - 4464 is 65536, so the low word becomes 0 and only the high
    // word remains. The floating-point checks use values such as 1.5, -0.25 and 100000.5, which
    // binary holds exactly, so comparing with != is sound.
    const Case cases[] = {
        {"short forms of byte and word multiplies, narrowed and long shifts and high-word joins "
         "(a computed long shifted and narrowed too)",
         "unsigned char uc1 = 200, uc2 = 250; int i = -1234, a = -2; unsigned b = 0xBEEF;\n"
         "unsigned long ul = 0xC3A5F00FUL; long sl = -5L, sp = 0x7FFFFFFFL; unsigned r; long l;\n"
         "int main(void) {\n"
         "  r = (unsigned)uc1 * uc2; if (r != 50000u) return 1;\n"
         "  l = (long)i << 3; if (l != -9872L) return 2;\n"
         "  r = (unsigned int)(ul >> 15); if (r != 0x874Bu) return 3;\n"
         "  r = (unsigned int)((ul + 0x10000UL) >> 15); if (r != 0x874Du) return 7;\n"
         "  l = sl >> 40; if (l != -1L) return 4;\n"
         "  l = sp >> 40; if (l != 0L) return 5;\n"
         "  l = ((long)a << 16) | b; if (l != (long)0xFFFEBEEFUL) return 6;\n"
         "  return 0;\n}\n"},
        {"complement and negation of a char act on the promoted value",
         "unsigned char u = 200; signed char s = -128; int r; long l;\n"
         "int main(void) {\n"
         "  r = ~u; if (r != -201) return 1;\n"
         "  r = -u; if (r != -200) return 2;\n"
         "  r = -s; if (r != 128) return 3;\n"
         "  r = ~s; if (r != 127) return 4;\n"
         "  l = ~u; if (l != -201L) return 5;\n"
         "  u = ~u; if (u != 55) return 6;\n"
         "  return 0;\n}\n"},
        {"a pooled long constant taken during a rolled-back trial keeps its label to itself",
         "static long l[6]; static char c[5];\n"
         "int f(int x) { return x; }\n"
         "int main(void) {\n"
         "  int i;\n"
         "  for (i = 0; i < 5; ++i) c[i] = 'a' + i;\n"
         "  for (i = 0; i < 6; ++i) l[i] = 100000L * i - 1;\n"
         "  if (f(c[0] == 'a' && c[4] == 'e') != 1) return 1;\n"
         "  if (l[5] != 499999L || l[0] != -1L) return 2;\n"
         "  return 0;\n}\n"},
        {"results returned through a buffer leave the stack as it was before the call",
         "double vd(double v) { return v; }\n"
         "int main(void) {\n"
         "  double a = vd(1.5), b = vd(-0.25);\n"
         "  if (a + b != 1.25) return 1;\n"
         "  if (a * b != -0.375) return 2;\n"
         "  if (vd(a) - vd(b) != 1.75) return 3;\n"
         "  return 0;\n}\n"},
        {"calls through pointers in variables, tables and structures reach the function pointed to",
         "static int add(int a, int b) { return a + b; }\n"
         "static int sub(int a, int b) { return a - b; }\n"
         "static long sq(long v) { return v * v; }\n"
         "typedef int (*op)(int, int);\n"
         "static op table[2] = {add, sub};\n"
         "struct named { char c; op fn; } ops = {'s', sub};\n"
         "int main(void) {\n"
         "  op f = add; long (*g)(long) = sq; int i, t = 0;\n"
         "  if (f(2, 3) != 5) return 1;\n"
         "  if ((*f)(10, 20) != 30) return 2;\n"
         "  for (i = 0; i < 2; ++i) t += table[i](7, 2);\n"
         "  if (t != 14) return 3;\n"
         "  if (g(70000L) != 605032704L) return 4;\n"
         "  if (ops.fn(1, 4) != -3) return 5;\n"
         "  return 0;\n}\n"},
        {"structure elements of arrays, global and local, and structures behind pointers are passed by value",
         "struct big { char name[9]; int n; long v; }; struct pair { int a, b; }; struct three { char a, b, c; };\n"
         "static long sumb(struct big b) { return b.v + b.n + b.name[0]; }\n"
         "static int sump(struct pair p) { return p.a * 10 + p.b; }\n"
         "static int sum3(int k, struct three t) { return k + t.a + t.b + t.c; }\n"
         "struct big bigs[3]; struct pair pairs[3] = {{1, 2}, {3, 4}, {5, 6}};\n"
         "struct three ts[2] = {{1, 2, 3}, {4, 5, 6}};\n"
         "int main(void) {\n"
         "  int i = 2, j = 1; struct pair *pp = &pairs[1]; struct pair loc[3]; struct big bl[2];\n"
         "  bigs[i].n = 7; bigs[i].v = 100000L; bigs[i].name[0] = 'a';\n"
         "  if (sumb(bigs[i]) != 100000L + 7 + 'a') return 1;\n"
         "  if (sump(pairs[i]) != 56 || sump(*pp) != 34) return 2;\n"
         "  if (sum3(100, ts[i - 1]) != 115 || sum3(i, ts[0]) != 8) return 3;\n"
         "  loc[2].a = 5; loc[2].b = 6; bl[j] = bigs[i];\n"
         "  if (sump(loc[i]) != 56 || sumb(bl[j]) != 100000L + 7 + 'a') return 4;\n"
         "  return 0;\n}\n"},
        {"a register argument saved while the called address is computed comes back intact",
         "static int inc(int a) { return a + 1; }\n"
         "static int dbl(int a) { return a * 2; }\n"
         "static long linc(long a) { return a + 1; }\n"
         "typedef int (*f1)(int); typedef long (*fl)(long);\n"
         "static f1 grid[2][3] = {{inc, dbl, inc}, {dbl, inc, dbl}};\n"
         "static fl lt[2] = {linc, linc};\n"
         "struct ops { int pad; fl f[3]; }; static struct ops o = {0, {linc, linc, linc}};\n"
         "static struct ops *pp[2] = {&o, &o};\n"
         "static f1 pick(int i) { return i ? dbl : inc; }\n"
         "int main(void) {\n"
         "  int i = 1, j = 2, k = 3; long v = 70000L;\n"
         "  if (grid[i - 1][j * 1](i + j) != 4) return 1;\n"
         "  if (lt[i](v) != 70001L) return 2;\n"
         "  if (lt[i - 1](v * 2) != 140001L) return 3;\n"
         "  if (pick(0)(pick(1)(k + 2)) != 11) return 4;\n"
         "  if (pp[k - 2]->f[i + 1](v + 1) != 70002L) return 5;\n"
         "  return 0;\n}\n"},
        {"structures of 1 to 6 bytes are passed by value and returned through the caller's buffer",
         "struct one { char c; }; struct three { char a, b, c; }; struct pair { int a, b; };\n"
         "struct six { int a, b, c; };\n"
         "static struct one next(struct one s) { s.c++; return s; }\n"
         "static struct three rot(struct three t) { struct three r; r.a = t.b; r.b = t.c; r.c = t.a; return r; }\n"
         "static struct pair swap(struct pair p) { struct pair q; q.a = p.b; q.b = p.a; return q; }\n"
         "static int sum6(struct six s, int k) { return s.a + s.b + s.c + k; }\n"
         "int main(void) {\n"
         "  struct one o = {'x'}; struct three t = {1, 2, 3}; struct pair p = {3, 4};\n"
         "  struct six s = {100, 20, 3};\n"
         "  o = next(next(o)); if (o.c != 'z') return 1;\n"
         "  t = rot(t); if (t.a != 2 || t.b != 3 || t.c != 1) return 2;\n"
         "  p = swap(swap(p)); if (p.a != 3 || p.b != 4) return 3;\n"
         "  p = swap(p); if (p.a != 4 || p.b != 3) return 4;\n"
         "  if (sum6(s, 5) != 128) return 5;\n"
         "  return 0;\n}\n"},
        {"a long copied between two elements of a local array addresses both from the frame",
         "static long dup(int n) {\n"
         "  long stack[8]; int sp = 0;\n"
         "  stack[sp++] = n;\n"
         "  stack[sp] = stack[sp - 1]; ++sp;\n"
         "  --sp; stack[sp - 1] += stack[sp];\n"
         "  return stack[0];\n}\n"
         "int main(void) {\n"
         "  if (dup(5) != 10L) return 1;\n"
         "  if (dup(-20000) != -40000L) return 2;\n"
         "  return 0;\n}\n"},
        {"an int widened to long keeps its sign",
         "static long widen(int v) { return v; }\n"
         "static long first(long a, int b) { return a - b; }\n"
         "int main(void) {\n"
         "  if (widen(-3) != -3L || widen(4464) != 4464L) return 1;\n"
         "  if (first(70000L, 4464) != 65536L) return 2;\n"
         "  return 0;\n}\n"},
        {"results of every kind come back through function pointers; a member of a returned structure is read",
         "struct pair { int a, b; };\n"
         "static float fhalf(float v) { return v / 2.0f; }\n"
         "static double dsum(double a, double b) { return a + b; }\n"
         "static struct pair mk(int a, int b) { struct pair p; p.a = a; p.b = b; return p; }\n"
         "static long lmix(int a, long b, char c) { return a + b + c; }\n"
         "typedef float (*ff)(float); typedef double (*fd)(double, double);\n"
         "typedef struct pair (*fp)(int, int); typedef long (*fl)(int, long, char);\n"
         "static ff tf[1] = {fhalf};\n"
         "int main(void) {\n"
         "  ff f = fhalf; fd d = dsum; fp m = mk; fl l = lmix; struct pair q;\n"
         "  if (f(5.0f) != 2.5f || tf[0](f(8.0f)) != 2.0f) return 1;\n"
         "  if (d(1.25, 2.5) != 3.75 || d(d(1.0, 2.0), f(4.0f)) != 5.0) return 2;\n"
         "  q = m(7, 9); if (q.a != 7 || q.b != 9) return 3;\n"
         "  if (m(1, 2).b != 2 || mk(3, 4).a != 3) return 4;\n"
         "  if (l(1, 70000L, 'a') != 70098L) return 5;\n"
         "  return 0;\n}\n"},
        {"far functions called through pointers in tables, variables and structures",
         "@far int twice(int v) { return 2 * v; }\n"
         "@far int thrice(int v) { return 3 * v; }\n"
         "@far long lsum(long a, long b) { return a + b; }\n"
         "typedef @far int (*fi)(int); typedef @far long (*fl)(long, long);\n"
         "static fi tab[2] = {twice, thrice}; static fl lp = lsum;\n"
         "struct h { char c; fi f; } hh = {'x', thrice};\n"
         "int main(void) {\n"
         "  int i = 1; long v = 70000L; fi p = twice;\n"
         "  if (p(21) != 42) return 1;\n"
         "  if (tab[i](5) != 15) return 2;\n"
         "  if (tab[i - 1](tab[i](2)) != 12) return 3;\n"
         "  if (lp(v, 1L) != 70001L) return 4;\n"
         "  if (hh.f(4) != 12) return 5;\n"
         "  return 0;\n}\n"},
        {"arguments of a function without stack frame are stored into its static frame",
         "struct pair { int a, b; };\n"
         "static int @nostack sump(struct pair p, int k) { return p.a + p.b + k; }\n"
         "static long @nostack lfirst(long a, int b) { return a - b; }\n"
         "int main(void) {\n"
         "  struct pair p = {3, 4};\n"
         "  if (sump(p, 5) != 12) return 1;\n"
         "  if (lfirst(70000L, 4464) != 65536L) return 2;\n"
         "  return 0;\n}\n"},
        {"functions without stack frame return structures and doubles through the pointer stored in their static frame",
         "struct pair { int a, b; };\n"
         "struct pair g;\n"
         "static struct pair @nostack mk(int a, int b) { struct pair p; p.a = a; p.b = b; return p; }\n"
         "static struct pair @nostack zero(void) { struct pair p; p.a = 9; p.b = 8; return p; }\n"
         "static struct pair @nostack swap(struct pair s, int k) { struct pair p; p.a = s.b + k; p.b = s.a + k; return p; }\n"
         "static double @nostack dbl(double v, int k) { return v * k; }\n"
         "int main(void) {\n"
         "  struct pair q;\n"
         "  double d;\n"
         "  q = mk(3, 4);\n"
         "  if (q.a != 3 || q.b != 4) return 1;\n"
         "  d = dbl(1.5, 4);\n"
         "  if (d != 6.0) return 2;\n"
         "  g = zero();\n"
         "  if (g.a != 9 || g.b != 8) return 3;\n"
         "  q = swap(mk(1, 2), 10);\n"
         "  if (q.a != 12 || q.b != 11) return 4;\n"
         "  if (mk(5, 6).b != 6) return 5;\n"
         "  if (dbl(dbl(0.5, 3), 2) != 3.0) return 6;\n"
         "  return 0;\n"
         "}\n"},
        {"min and max of longs, unsigned longs, unsigned ints and unsigned chars keep the right value",
         "@builtin long max(); @builtin long min();\n"
         "long la = -5, lb = 70000; unsigned long ua = 0x80000000UL, ub = 3; unsigned u1 = 40000, u2 = 3;\n"
         "unsigned char c1 = 200, c2 = 7; signed char s1 = -3;\n"
         "int main(void) {\n"
         "  if (max(la, lb) != 70000L || min(la, lb) != -5L) return 1;\n"
         "  if (max(ua, ub) != (long)0x80000000UL || min(ua, ub) != 3L) return 2;\n"
         "  if (max(u1, u2) != 40000L || min(u1, u2) != 3L) return 3;\n"
         "  if (max(c1, c2) != 200 || min(c1, c2) != 7) return 4;\n"
         "  if (max(la, 100000L) != 100000L || min(lb, 3) != 3L) return 5;\n"
         "  if (max(c2, s1) != 253) return 6;\n"
         "  return 0;\n}\n"},
        {"float arguments, results and conversions across calls",
         "float g1 = 2.5f;\n"
         "static float add3(float a, float b, float c) { return a + b + c; }\n"
         "static float scale(float v, int k) { return v * k; }\n"
         "static int trunc_f(float v) { return (int)v; }\n"
         "static long ltrunc(float v) { return (long)v; }\n"
         "static double widen(float v) { return v; }\n"
         "static float narrow(double v) { return (float)v; }\n"
         "static float pick(int i, float a, float b) { return i ? a : b; }\n"
         "static float sum_arr(const float *p, int n) { float s = 0; while (n--) s += *p++; return s; }\n"
         "struct fs { char c; float f; } st = {'a', 0.75f};\n"
         "static struct fs mkfs(float f) { struct fs r; r.c = 'z'; r.f = f; return r; }\n"
         "int main(void)\n"
         "{\n"
         "    float arr[4] = {1.0f, 2.0f, 3.5f, -0.5f};\n"
         "    float x;\n"
         "    if (add3(1.0f, 2.0f, 3.5f) != 6.5f) return 1;\n"
         "    if (scale(g1, -4) != -10.0f) return 2;\n"
         "    if (trunc_f(-3.75f) != -3) return 3;\n"
         "    if (ltrunc(100000.5f) != 100000L) return 4;\n"
         "    if (widen(0.5f) != 0.5) return 5;\n"
         "    if (narrow(1.5) != 1.5f) return 6;\n"
         "    if (pick(0, 1.0f, 2.0f) != 2.0f || pick(1, 1.0f, 2.0f) != 1.0f) return 7;\n"
         "    if (sum_arr(arr, 4) != 6.0f) return 8;\n"
         "    if (mkfs(st.f).f != 0.75f || mkfs(1.0f).c != 'z') return 9;\n"
         "    x = add3(scale(1.5f, 2), pick(1, g1, 0.0f), sum_arr(arr, 2));\n"
         "    if (x != 8.5f) return 10;\n"
         "    x = -x; if (x >= 0.0f || -x != 8.5f) return 11;\n"
         "    if (!(x < 0)) return 12;\n"
         "    return 0;\n"
         "}\n"},
        {"min and max of doubles keep the right value in the result buffer, also when it is an operand",
         "@builtin double max(); @builtin double min();\n"
         "double da = 1.5, db = -2.0, dr;\n"
         "double twice(double v) { return v * 2.0; }\n"
         "int main(void) {\n"
         "  double l;\n"
         "  dr = max(da, db); if (dr != 1.5) return 1;\n"
         "  dr = min(da, db); if (dr != -2.0) return 2;\n"
         "  l = max(db, da); if (l != 1.5) return 3;\n"
         "  if (min(da * 2.0, db + 10.0) != 3.0) return 4;\n"
         "  db = max(da, db); if (db != 1.5) return 5;\n"
         "  da = -7.0; da = min(db, da); if (da != -7.0) return 6;\n"
         "  if (twice(max(da, 0.25)) != 0.5) return 7;\n"
         "  if (da != -7.0 || db != 1.5) return 8;\n"
         "  return 0;\n}\n"},
        {"min and max of floats keep the right value",
         "@builtin float max(); @builtin float min();\n"
         "float fa = 1.5f, fb = -2.0f;\n"
         "int main(void) {\n"
         "  if (max(fa, fb) != 1.5f || min(fa, fb) != -2.0f || max(fb, fa) != 1.5f) return 1;\n"
         "  if (min(fa * 2.0f, fb + 10.0f) != 3.0f) return 2;\n"
         "  return 0;\n}\n"},
        {"a float result comes back in registers and a double one through the buffer",
         "float half(float v) { return v / 2.0f; }\n"
         "double twice(double v) { return v * 2.0; }\n"
         "int main(void) {\n"
         "  float f = half(3.0f);\n"
         "  if (f != 1.5f) return 1;\n"
         "  if (half(half(8.0f)) != 2.0f) return 2;\n"
         "  if (twice(half(5.0f)) != 5.0) return 3;\n"
         "  return 0;\n}\n"},
    };
    // Nothing is carried over from one program to the next, so the order of the table does not
    // matter and a case can be added, moved or run alone.
    for (const Case& c : cases) {
        for (bool s12x : {false, true}) {
            // The unoptimised run comes first, so when both fail the first message shows the
            // plainer code path.
            for (bool optimise : {false, true}) {
                // The directory is constructed inside the innermost loop because all runs use the
                // same file names. If the runs shared one directory, a p.o left by the previous
                // variant would satisfy the check for the object file after a compile that wrote
                // nothing, and the wrong code would be linked and run.
                ScratchDir dir;
                std::string log;
                int status = compile_and_run(dir, c.source, optimise, s12x, &log);
                // An EXPECT lets the remaining variants and programs run after a failure, which
                // gives the pattern over all four variants. A status of -1001 means the compile
                // failed, -1002 the link, and a small positive number is the return statement to
                // look for in the program's source. The variant is spelled out in the message
                // because the status alone does not tell which of the four runs it came from.
                EXPECT_EQ(status, 0) << c.what << (s12x ? " (HCS12X)" : " (HCS12)") << (optimise ? " (optimised)" : "")
                                     << "\n" << log;
            }
        }
    }
}

}  // namespace
