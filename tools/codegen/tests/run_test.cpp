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

// Compiles, links and runs `source` for the HCS12; returns vsim's status
// (or -1000 - stage on a failed compile or link, with the log in `log`).
int compile_and_run(const ScratchDir& dir, const std::string& source, bool optimise, std::string* log) {
    dir.write("p.c", source);
    std::vector<std::string> c = {"+hcs12", "-i" + std::string(VT_SOURCE_DIR) + "/runtime/include"};
    if (!optimise) c.push_back("-no");
    c.push_back("p.c");
    RunResult compiled = cg_test::run_program(dir, "vtm12", c);
    *log = compiled.err + compiled.out;
    if (compiled.status != 0 || !dir.exists("p.o")) return -1001;
    RunResult linked = cg_test::run_program(
        dir, "vbind", {"-o", "p.h12", std::string(VT_BUILD_DIR) + "/lib/hcs12.lkf", "p.o"});
    *log += linked.err + linked.out;
    if (linked.status != 0) return -1002;
    RunResult ran = cg_test::run_program(dir, "vsim", {"-n", "-c2000000", "p.h12"});
    *log += ran.err + ran.out;
    return ran.status;
}

TEST(Run, ProgramsComputeTheRightValues) {
    struct Case {
        const char* what;
        const char* source;
    };
    const Case cases[] = {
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
    };
    for (const Case& c : cases) {
        for (bool optimise : {false, true}) {
            ScratchDir dir;
            std::string log;
            int status = compile_and_run(dir, c.source, optimise, &log);
            EXPECT_EQ(status, 0) << c.what << (optimise ? " (optimised)" : "") << "\n" << log;
        }
    }
}

}  // namespace
