// C sources through the parser, the generator (with and without the
// optimiser), the optimiser and the assembler: every route assembles without
// a diagnostic for the HCS12 and the S12X.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/codegen/tests/test_support.h"

namespace {

using cg_test::RunResult;
using cg_test::ScratchDir;

std::string corpus(const std::string& name) {
    return std::string(VT_SOURCE_DIR) + "/tools/codegen/tests/corpus/" + name;
}

struct Route {
    std::string processor;        // generator option
    std::string asm_processor;    // assembler option (empty: default)
    bool optimiser;
};

// Compiles `source` with the parser options `parser_options` and returns
// the generator's assembly text, failing the test on any diagnostic of the
// route (the optimiser's output is what is assembled when it runs).
std::string compile(const ScratchDir& dir, const std::string& source, const std::vector<std::string>& parser_options,
                    const Route& route) {
    std::vector<std::string> p = parser_options;
    p.insert(p.end(), {"-o", "c.i", source});
    RunResult parsed = cg_test::run_program(dir, "vpm12", p);
    EXPECT_EQ(parsed.status, 0) << parsed.err << parsed.out;
    std::vector<std::string> g = {route.processor, "-o", "c.s", "c.i"};
    if (!route.optimiser) g.insert(g.begin(), "-no");
    RunResult generated = cg_test::run_program(dir, "vgm12", g);
    EXPECT_EQ(generated.status, 0) << generated.err << generated.out;
    EXPECT_EQ(generated.err + generated.out, "");
    std::string generated_text = dir.read("c.s");
    std::string text = generated_text;
    if (route.optimiser) {
        RunResult optimised = cg_test::run_program(dir, "vom12", {"-o", "co.s", "c.s"});
        EXPECT_EQ(optimised.status, 0) << optimised.err;
        text = dir.read("co.s");
    }
    std::vector<std::string> extra;
    if (!route.asm_processor.empty()) extra.push_back(route.asm_processor);
    RunResult assembled = cg_test::assemble(dir, text, extra);
    EXPECT_EQ(assembled.status, 0) << assembled.err << assembled.out << "\n" << text;
    EXPECT_EQ(assembled.err + assembled.out, "") << text;
    return generated_text;
}

TEST(Compile, CorpusAssemblesOnEveryRoute) {
    const Route routes[] = {
        {"-t2", "", false}, {"-t2", "", true}, {"-t3", "-nx", false}, {"-t3", "-nx", true},
        {"-cr1", "", false},  // position-independent code: calls by lbsr
    };
    for (const char* file : {"arith.c", "structs.c", "control.c", "calls.c", "mixed.c", "lists.c", "expr_loops.c"}) {
        for (const std::vector<std::string>& parser_options : {std::vector<std::string>{}, {"-x"}}) {
            for (const Route& route : routes) {
                SCOPED_TRACE(std::string(file) + " " + route.processor + (route.optimiser ? "" : " -no") +
                             (parser_options.empty() ? "" : " -x"));
                ScratchDir dir;
                compile(dir, corpus(file), parser_options, route);
            }
        }
    }
}

// The parser's program corpus on the HCS12 and the S12X, with and without
// debug information, with and without the optimiser. Files needing a parser
// option get it; a file rejected by design on a processor names the exact
// message the generator gives instead of assembly.
TEST(Compile, ParserCorpusAssemblesOnEveryRoute) {
    struct Special {
        const char* file;
        std::vector<std::string> parser_options;
        const char* rejected_on;  // generator processor option that refuses the file, or nullptr
        const char* message;
    };
    const Special specials[] = {
        // C99 declarations and comments need the parser's C99 mode.
        {"26_c99.c", {"-c99"}, nullptr, nullptr},
        // read_far is a near function that reads a far object: the HCS12 can only switch
        // PPAGE from a far function (or an interrupt function), so the generator refuses it.
        {"12_spaces.c", {}, "-t2", "@read_far() invalid PPAGE access from function read_far\n"},
    };
    const Route routes[] = {{"-t2", "", false}, {"-t2", "", true}, {"-t3", "-nx", false}, {"-t3", "-nx", true}};
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VT_SOURCE_DIR) +
                                                                 "/tools/parser/tests/corpus/programs"))
        if (entry.path().extension() == ".c") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 30u);
    for (const std::filesystem::path& file : files) {
        const std::string name = file.filename().string();
        const Special* special = nullptr;
        for (const Special& s : specials)
            if (name == s.file) special = &s;
        for (const char* debug : {"", "-x"}) {
            for (const Route& route : routes) {
                SCOPED_TRACE(name + " " + route.processor + (route.optimiser ? "" : " -no") + " " + debug);
                ScratchDir dir;
                std::vector<std::string> options = special ? special->parser_options : std::vector<std::string>{};
                if (*debug) options.push_back(debug);
                if (special && special->rejected_on && route.processor == special->rejected_on) {
                    options.insert(options.end(), {"-o", "c.i", file.string()});
                    RunResult parsed = cg_test::run_program(dir, "vpm12", options);
                    ASSERT_EQ(parsed.status, 0) << parsed.err;
                    std::vector<std::string> g = {route.processor, "-o", "c.s", "c.i"};
                    if (!route.optimiser) g.insert(g.begin(), "-no");
                    RunResult generated = cg_test::run_program(dir, "vgm12", g);
                    EXPECT_NE(generated.status, 0);
                    const std::string text = generated.err + generated.out;
                    EXPECT_NE(text.find(special->message), std::string::npos) << text;
                    EXPECT_EQ(text.find("#error", text.find("#error") + 1), std::string::npos) << text;
                    continue;
                }
                compile(dir, file.string(), options, route);
            }
        }
    }
}

// Small functions whose code shows a property of the generator.
TEST(Compile, CodeShapes) {
    struct Case {
        const char* source;
        std::vector<const char*> present;
        std::vector<const char*> absent;
        Route route = {"-t2", "", false};
    };
    const Case cases[] = {
        // One int argument travels in D: nothing is pushed before the call.
        {"extern int f(int);\nint g(void) { return f(5); }\n", {"\tldd\t#5\n\tjsr\t_f\n"}, {"pshd", "leas"}},
        // Two arguments: the second is pushed, the first in D, the bytes removed after the call.
        {"extern int f(int, int);\nint g(void) { return f(1, 2); }\n",
         {"\tpshd\n", "\tjsr\t_f\n\tleas\t2,s\n"}, {}},
        // An unsigned compare against 0 with < never branches: no compare is written.
        {"unsigned u; int r;\nvoid g(void) { if (u < 0) r = 1; }\n", {}, {"cpd", "tst", "blo"}},
        // A comparison of two constants writes no compare.
        {"int r;\nvoid g(void) { if (3 > 2) r = 1; else r = 2; }\n", {}, {"cpd", "cmp"}},
        // x++ on an int in memory: incremented in place.
        {"int x;\nvoid g(void) { x++; }\n", {"\t_x\n"}, {"\tadd"}},
        // a && b as a condition: both operands branch to the one false label.
        {"int a, b, r;\nvoid g(void) { if (a && b) r = 1; }\n", {"\tbeq\tL"}, {}},
        // A volatile object named alone is still read.
        {"volatile int v;\nvoid g(void) { v; }\n", {"\t_v\n"}, {}},
        // An unsigned compare against 0 with >= always branches: the return value alone.
        {"unsigned u;\nint g(void) { if (u >= 0) return 1; return 2; }\n", {"_g:\n\tldd\t#1\n\trts\n"}, {"#2"}},
        // A structure result: the arguments and then the buffer address are pushed, and
        // exactly those six bytes are removed after the call.
        {"struct s { int a, b; } sv;\nextern struct s mk(int, int);\nvoid g(void) { sv = mk(3, 4); }\n",
         {"\tldd\t#4\n\tpshd\n\tldd\t#3\n\tpshd\n\tldd\t#_sv\n\tpshd\n\tjsr\t_mk\n\tleas\t6,s\n"}, {}},
        // Stores into EEPROM go through the library below type 4 and are plain stores on type 4.
        {"@eeprom int ee;\nvoid g(void) { ee = 5; }\n", {"\tldy\t#_ee\n\tjsr\tc_eewrw\n"}, {}},
        {"@eeprom int ee;\nvoid g(void) { ee = 5; }\n", {"\tstd\t_ee\n"}, {"eewrw"}, {"-t4", "-nxe", false}},
        // A far function returns with rtc from its own section.
        {"@far int g(void) { return 1; }\n", {"\trtc\n", "section\t.text"}, {"\trts"}},
        // A far function pointer in memory is called through an indexed-indirect operand, which
        // reads the address and the page that follows it.
        {"@far int (*fp)(int);\nint g(void) { @far int (*lp)(int) = fp; return fp(3) + lp(4); }\n",
         {"\tldd\t#4\n\tcall\t[OFST-4,s]\n", "\tldd\t#3\n\tldy\t#_fp\n\tcall\t[0,y]\n"}, {"[_fp]", "call\t0,y"}},
        // An interrupt function returns with rti.
        {"int n;\n@interrupt void g(void) { n++; }\n", {"\trti\n", ".nobank"}, {"\trts"}},
        // Inline assembly: "$L" names one label until "$N" starts the next.
        {"void g(void) { _asm(\"bra $L\\n$L:\\n$N:\\nbra $L\\n\"); }\n",
         {"bra L4\nL4:\nL6:\nbra L6\n"}, {}},
        // A long constant used as a memory operand becomes a 4-byte literal.
        {"long la, lb;\nvoid g(void) { la = lb * 70000; }\n", {"\tdc.l\t70000\n", "jsr\tc_lmul"}, {}},
        // ?: arms through the optimiser: the jump over the second arm is short.
        {"int g(int a) { return a ? 3 : 4; }\n", {"\tbra\t"}, {"jbr", "jmp"}, {"-t2", "", true}},
        // Builtins: @carry reads the condition codes, abs is expanded, max of two constants is chosen
        // at compile time; a builtin called with the wrong number of arguments becomes an ordinary
        // call, and so does every later use of it in the unit, declared once.
        {"@builtin unsigned char carry(void);\n@builtin int abs(int);\n@builtin int max(int, int);\n"
         "@builtin int strlen();\nint r, x; unsigned char c;\n"
         "void g(void) { c = carry(); r = abs(x); r = max(3, 7); r = strlen(\"a\", 1); r = strlen(\"b\"); }\n",
         {"\ttfr\tccr,b\n\tandb\t#1\n", "\ttsta\n\tbpl\t", "\tldd\t#7\n", "\tjsr\t_strlen\n", "\txref\t_strlen\n"},
         {"\tjsr\t_abs", "\tjsr\t_max", "#3"}},
        // @carry and @overflow tested as conditions leave the flag to the optimiser's test
        // pseudo instructions; without the optimiser they read the condition codes.
        {"@builtin unsigned char carry(void);\n@builtin unsigned char overflow(void);\nint n;\n"
         "void g(void) { if (carry()) n = 1; if (!overflow()) n = 2; }\n",
         {"\ttstc\n", "\ttstv\n"}, {"tfr\tccr"}, {"-t2", "", true}},
        {"@builtin unsigned char carry(void);\nint n;\nvoid g(void) { if (carry()) n = 1; }\n",
         {"\ttfr\tccr,b\n\tandb\t#1\n"}, {"tstc"}},
        // String and block builtins run their loops in line with the addresses in X and Y.
        {"@builtin int strlen(const char *);\nchar * @builtin strcpy(char *, const char *);\n"
         "@builtin int strcmp(const char *, const char *);\nchar a[20], b[20]; char *p; int r;\n"
         "void g(void) { r = strlen(a); strcpy(a, b); p = strcpy(a, b); r = strcmp(a, b); }\n",
         {"\tclra\n\tclrb\nL4:\n\ttst\td,y\n\tbeq\tL6\n\tibne\td,L4\nL6:\n\tstd\t_r\n",
          "\tldab\t1,x+\n\tstab\t1,y+\n\tbne\t",
          "\tpshy\nL", "\tpuly\n\tsty\t_p\n",
          // the end of the right string leaves the loop before the subtraction
          "\tbeq\tL61\n\tcba\n\tbeq\tL41\nL61:\n\tsba\n\ttfr\ta,b\n"},
         {"jsr"}},
        {"void * @builtin memcpy(void *, const void *, unsigned);\nchar a[20], b[20]; void *p; unsigned n;\n"
         "void g(void) { memcpy(a, b, 3); memcpy(a, b, 7); memcpy(a, b, 8); memcpy(a, b, n); memcpy(a, b, 0);"
         " p = memcpy(a, b, 2); }\n",
         {"\tmovw\t2,x+,2,y+\n\tmovb\t0,x,0,y\n", "\tldd\t#7\nL4:\n\tmovb\t1,x+,1,y+\n\tdbne\td,L4\n",
          "\tldd\t#4\nL", "\tmovw\t2,x+,2,y+\n\tdbne\td,L", "\tldd\t_n\n\ttbeq\td,L",
          "\tpshy\n\tmovw\t0,x,0,y\n\tpuly\n\tsty\t_p\n"},
         {"jsr"}},
        // min and max of ints compare and keep the wanted operand.
        {"@builtin int max(int, int);\n@builtin int min(int, int);\nint r, x, y;\n"
         "void g(void) { r = max(x, y); r = min(x, 5); }\n",
         {"\tldd\t_x\n\tcpd\t_y\n\tbge\tL4\n\tldd\t_y\nL4:\n", "\tcpd\t#5\n\tble\tL6\n\tldd\t#5\nL6:\n"},
         {"jsr"}},
        // memset stores words when the count is even (the value doubled into both bytes), bytes
        // otherwise. A used value is pushed and pulled after the end label, so that a count of 0
        // skipping the loop leaves the stack balanced (also for memcpy).
        {"void * @builtin memset(void *, int, unsigned);\nvoid * @builtin memcpy(void *, const void *, unsigned);\n"
         "char a[20], b[20]; void *p; unsigned n; char c;\n"
         "void g(void) { memset(a, 5, 4); memset(a, c, 10); memset(a, 1, 7); p = memset(a, c, n);"
         " p = memcpy(a, b, n); }\n",
         {"\tldx\t#2\n\tldd\t#1285\nL4:\n\tstd\t2,y+\n\tdbne\tx,L4\n", "\tldab\t_c\n\ttfr\tb,a\n",
          "\tldx\t#7\n\tldab\t#1\nL", "\tstab\t1,y+\n\tdbne\tx,L",
          "\tpshy\n\ttbeq\tx,L21\nL41:\n\tstab\t1,y+\n\tdbne\tx,L41\nL21:\n\tpuly\n\tsty\t_p\n",
          "\ttbeq\td,L61\nL02:\n\tmovb\t1,x+,1,y+\n\tdbne\td,L02\nL61:\n\tpuly\n"},
         {"jsr"}},
        // Fuzzy rule evaluation and weighted average: the lists in X and Y, A = 255 or the count in B;
        // weighted rules set the carry unless the weights are the constant 0.
        {"@builtin void revh12(); @builtin void revwh12(); @builtin int wavh12();\n"
         "char rules[10], ins[10], w[10]; int r; unsigned char k;\n"
         "void g(void) { revh12(rules, ins); revwh12(rules, w); revwh12(rules, 0); r = wavh12(rules, ins, k); }\n",
         {"\tldx\t#_rules\n\tldy\t#_ins\n\tldaa\t#255\n\trev\n", "\tldy\t#_w\n\tsec\n\tldaa\t#255\n\trevw\n",
          "\tclc\n\tldaa\t#255\n\trevw\n", "\tldab\t_k\n\twav\n\tediv\n\ttfr\ty,d\n\tstd\t_r\n"},
         {"jsr"}},
        // Unsigned operands keep the larger or smaller value by an unsigned test (two unsigned
        // ints in memory by the emaxd instruction); a char against 0 is tested and cleared.
        {"@builtin int max(); @builtin int min();\nunsigned u, v, ur; unsigned char uc, ucr; char c, cr;\n"
         "void g(void) { ur = max(u, v); ur = min(u, 40000); ucr = min(uc, 200); cr = max(c, 0); cr = min(c, 0); }\n",
         {"\tldd\t_u\n\temaxd\t_v\n", "\tbls\tL4\n\tldd\t#-25536\nL4:\n",
          "\tcmpb\t#200\n\tbls\tL", "\tldab\t_c\n\ttstb\n\tbge\tL", "\ttstb\n\tble\tL"},
         {"jsr", "bge\tL4", "ble\tL4", "ble\tL6"}},
        // A structure result: the first argument is pushed too, the buffer's address last, and
        // all of it is removed after the call.
        {"struct s { int a, b; };\nextern struct s f(int, int);\nstruct s v;\nvoid g(void) { v = f(5, 6); }\n",
         {"\tldd\t#6\n\tpshd\n\tldd\t#5\n\tpshd\n\tldd\t#_v\n\tpshd\n\tjsr\t_f\n\tleas\t6,s\n"}, {}},
        // Calling an interrupt function builds its frame: the return label, then Y, X, A, B and
        // the condition codes (the whole word on the S12X), and jumps to it.
        {"int n;\n@interrupt void tick(void) { n++; }\nvoid g(void) { tick(); }\n",
         {",pcr\n\tpshx\n\tpshy\n\tpshx\n\tpsha\n\tpshb\n\tpshc\n\tjmp\t_tick\nL6:\n", "\tleax\tL6,pcr\n"}, {"jsr"}},
        {"int n;\n@interrupt void tick(void) { n++; }\nvoid g(void) { tick(); }\n",
         {"\tpshb\n\tpshcw\n\tjmp\t_tick\n"}, {"jsr"}, {"-t3", "-nx", false}},
        // A call through a pointer variable calls the address the variable holds.
        {"int (*fp)(int);\nint g(void) { int (*lp)(int) = fp; return lp(3); }\n",
         {"\tldd\t#3\n\tldy\tOFST-2,s\n\tjsr\t0,y\n"}, {"ldy\t[", "ldx\t["}},
        // Longs and floats: the library compare against the right operand's address in Y, then
        // the right value loaded when it wins (unsigned longs by an unsigned test).
        {"@builtin long max(); @builtin unsigned long min();\nlong la, lb, lr; unsigned long ua, ub, ur;\n"
         "void g(void) { lr = max(la, lb); ur = min(ua, ub); }\n",
         {"\tldy\t#_lb\n\tjsr\tc_lcmp\n\tbge\tL4\n\tldx\t_lb\n\tldd\t_lb+2\nL4:\n", "\tjsr\tc_lcmp\n\tbls\t"},
         {"jsr\t_max", "jsr\t_min"}},
        {"@builtin float max();\nfloat fa, fb, fr;\nvoid g(void) { fr = max(fa, fb); }\n",
         {"\tldy\t#_fb\n\tjsr\tc_fcmp\n\tbge\t"}, {"jsr\t_max"}},
        // Float equality goes through the library compare too: +0 equals -0 and a NaN equals
        // nothing, which comparing the bits gets wrong.
        {"float fa, fb; int n;\nvoid g(void) { if (fa == fb) n = 1; if (fa != fb) n = 2; }\n",
         {"\tldy\t#_fb\n\tjsr\tc_fcmp\n\tbne\t", "\tjsr\tc_fcmp\n\tbeq\t"}, {"cpd", "cpx"}},
        // Reals against zero, as branches, values, bare conditions, ! and &&, go through the
        // library compares with the value's address in Y: the bits alone would take -0.0 for
        // non-zero, a NaN for ordered and a denormal with a zero high word for zero.
        {"float fa; double da; int n;\nvoid g(void) { if (fa < 0) n = 1; if (fa) n = 2; if (!da) n = 3;"
         " if (da >= 0) n = 4; n = fa >= 0; n = da && fa; }\n",
         {"\tldy\t#_fa\n\tjsr\tc_fzmp\n\tbge\t", "\tldy\t#_fa\n\tjsr\tc_fzmp\n\tbeq\t",
          "\tldy\t#_da\n\tjsr\tc_dzmp\n\tbne\t", "\tldy\t#_da\n\tjsr\tc_dzmp\n\tblt\t",
          "\tldy\t#_fa\n\tjsr\tc_fzmp\n\tblt\t", "\tjsr\tc_dzmp\n\tbeq\tL01\n\tldy\t#_fa\n\tjsr\tc_fzmp\n\tbeq\tL01\n"},
         {"_fa\n\tb", "_fa+2\n\tb", "_da\n\tb", "tst"}},
        // A float computed into X:D (an operation, a call) is stored into a frame temporary
        // whose address the library compare gets.
        {"float fa, fb; int n; extern float f(void);\nvoid g(void) { if (fa * fb) n = 1; if (f() > 0) n = 2; }\n",
         {"\tjsr\tc_fmul\n\tstd\tOFST-2,s\n\tstx\tOFST-4,s\n\tleay\tOFST-4,s\n\tjsr\tc_fzmp\n\tbeq\t",
          "\tjsr\t_f\n\tstd\tOFST-2,s\n\tstx\tOFST-4,s\n\tleay\tOFST-4,s\n\tjsr\tc_fzmp\n\tble\t"},
         {"\tjsr\tc_fmul\n\tb", "\tjsr\t_f\n\tb"}},
        // @far reals on the S12X: the page is selected and the address goes into Y.
        {"@far const float ff = 1.0f; @far const double fd = 0.0;\n@far int h(void) { return (ff == 0) + (fd < 0); }\n",
         {"\tmovb\t#page(_fd),RPAGE\n\tldy\t#_fd\n\tjsr\tc_dzmp\n", "\tldy\t#_ff\n\tjsr\tc_fzmp\n"}, {"tst"},
         {"-t3", "-nx", true}},
        // A @gpage float is read by global addressing into a frame temporary, whose address the
        // library compare gets (it cannot reach the global page itself).
        {"@gpage float gf; int n;\nvoid g(void) { if (gf < 0) n = 1; }\n",
         {"\tgldd\t_gf+2\n\tgldx\t_gf\n", "\tstd\tOFST-2,s\n\tstx\tOFST-4,s\n\tleay\tOFST-4,s\n\tjsr\tc_fzmp\n"},
         {"#_gf"}, {"-t3", "-nx", false}},
        // Doubles: the left value copied into the result, replaced by the right one when it wins.
        {"@builtin double max();\ndouble da, db, dr;\nvoid g(void) { dr = max(da, db); }\n",
         {"\tldx\t#_dr\n\tldy\t#_da\n\tjsr\tc_dtod\n\tldx\t#_dr\n\tldy\t#_db\n\tjsr\tc_dcmp\n\tbge\tL4\n"
          "\tjsr\tc_dtod\nL4:\n"},
         {"jsr\t_max"}},
        // Unsigned operands in memory use the processor's own max and min instructions.
        {"@builtin unsigned max(); @builtin unsigned char min();\nunsigned u, v, ur; unsigned char c, d, cr;\n"
         "void g(void) { ur = max(u, v); cr = min(c, d); }\n",
         {"\tldd\t_u\n\temaxd\t_v\n", "\tldab\t_c\n\ttfr\tb,a\n\tmina\t_d\n\ttfr\ta,b\n"}, {"jsr", "cpd"}},
        // _btas sets the bits in the byte that holds them; a used value is 1 when one was set.
        {"@builtin unsigned char _btas();\nunsigned char f; unsigned w; int n;\n"
         "void g(void) { f = _btas(f, 4); if (_btas(w, 0x200)) n = 1; }\n",
         {"\tclrb\n\tbtas\t_f,#4\n\tbeq\tL", "\tincb\n", "\tbtas\t_w,#2\n"}, {"jsr"}, {"-t3", "-nx", false}},
        // A pointer plus a constant in an address form needs no instruction: the offset goes
        // into the indexed operand. A pointer plus a variable is addressed through D.
        {"int *p;\nint g(void) { return p[3]; }\n", {"\tldy\t_p\n\tldd\t6,y\n"}, {"addd", "#6"}},
        {"char *p;\nchar g(int i) { return p[i]; }\n", {"\tldab\td,y\n"}, {"addd"}},
        // Copies between two pointers: through D on the HCS12, one movw with both offsets on the S12X.
        {"void g(int *a, int *b) { a[1] = b[2]; }\n", {"\tldd\t4,y\n"}, {"movw"}},
        {"void g(int *a, int *b) { a[1] = b[2]; }\n", {"\tmovw\t4,x,2,y\n"}, {}, {"-t3", "-nx", false}},
        // Two pointers indexed by one term: the term is computed once into D and both copies
        // address through D plus their pointer.
        {"int *p, *q; char *r, *s;\nvoid g(int i) { p[i] = q[i]; r[i] = s[i]; }\n",
         {"\tlsld\n\tldy\t_p\n\tldx\t_q\n\tmovw\td,x,d,y\n", "\tldy\t_r\n\tldx\t_s\n\tmovb\td,x,d,y\n"},
         {"lsly", "lslx", "addx"}},
        {"int *p, *q;\nvoid g(int i) { p[i] = q[i]; }\n", {"\tmovw\td,x,d,y\n"}, {"addx"}, {"-t3", "-nx", false}},
        // A volatile index or a call is evaluated for each side.
        {"int *p, *q; extern int f(void); volatile int vi;\nvoid g(void) { p[vi] = q[vi]; p[f()] = q[f()]; }\n",
         {"\tldd\t_vi\n\tlsld\n\tleay\td,y\n\tldx\t_q\n\tldd\t_vi\n", "\tjsr\t_f\n\tlsld\n\tldy\t_q\n"},
         {"d,x,d,y"}},
        // Two members through one pointer: the pointer is loaded once.
        {"struct s { int a, b, c; } *p;\nint g(void) { return p->b + p->c; }\nvoid h(void) { p->b = p->c; }\n",
         {"_g:\n\tldy\t_p\n\tldd\t4,y\n\taddd\t2,y\n\trts\n", "_h:\n\tldy\t_p\n\tldd\t4,y\n\tstd\t2,y\n\trts\n"},
         {}},
        // A file-level assembly block just after a section pragma has reset the constant section:
        // the block stays where the assembler is, and the next object or function opens its own
        // section again (the default constant section, then the code).
        {"#pragma section const {vectors}\nconst int vec = 5;\n#pragma section const {}\n#asm\n nop\n#endasm\n"
         "int f(void) { return vec; }\n",
         {".vectors:\tsection\t", "\nnop\n\t.sfile\n\tswitch\t.text\n_f:\n"}, {}},
        {"#pragma section const {vectors}\nconst int vec = 5;\n#pragma section const {}\n#asm\n nop\n#endasm\n"
         "const int w = 3;\nint f(void) { return vec + w; }\n",
         {"\nnop\n\t.sfile\n.const:\tsection\t.data\n_w:\n", "\tswitch\t.text\n_f:\n"}, {}, {"-t3", "-nx", true}},
        // A local array indexed by a variable is addressed through D and the stack pointer.
        {"int g(int n) { int a[10]; a[n] = n; return a[n + 1]; }\n", {"\tsty\td,s\n", "\tldd\td,s\n"}, {}},
        // Short forms of widening and narrowing arithmetic. Two unsigned bytes multiply by mul;
        // an int shifted into a long is a 16 x 16 multiply by the power of two; an unsigned long
        // shifted right by 15 and narrowed is shifted and rotated in X:D with no divide nor
        // library call; a signed long shifted right by 40 is the sign in X:D; an int joined as
        // the high word of a long with an unsigned int costs only the two loads.
        {"unsigned char uc1, uc2; unsigned r;\nvoid g(void) { r = (unsigned)uc1 * uc2; }\n",
         {"\tldab\t_uc1\n\tldaa\t_uc2\n\tmul\n\tstd\t_r\n"}, {"jsr", "emul"}},
        {"int i; long l;\nvoid g(void) { l = (long)i << 3; }\n",
         {"\tldd\t_i\n\tldy\t#8\n\temuls\n"}, {"jsr", "asl", "lsl"}},
        {"unsigned long ul; unsigned r;\nvoid g(void) { r = (unsigned int)(ul >> 15); }\n",
         {"\tldd\t_ul+2\n\tldx\t_ul\n\tlsla\n\ttfr\tx,d\n\trolb\n\trola\n", "\tstd\t_r\n"}, {"jsr", "ediv", "lursha", "dbne"}},
        {"unsigned long ul; unsigned r;\nvoid g(void) { r = (unsigned int)(ul >> 15); }\n",
         {"\tldd\t_ul+2\n\tldx\t_ul\n\tlsla\n\ttfr\tx,d\n\trolb\n\trola\n", "\tstd\t_r\n"}, {"jsr", "ediv", "lursha", "dbne"},
         {"-t3", "-nx", false}},
        {"long sl, l;\nvoid g(void) { l = sl >> 40; }\n",
         {"\tldab\t_sl\n", "b,d\n\ttfr\ta,b\n\ttfr\td,x\n\tstd\t_l+2\n\tstx\t_l\n"}, {"jsr", "dbne"}},
        // With the inline divide option a long divided into a 16-bit quotient is one ediv (edivs).
        {"unsigned long ul; long sl; unsigned r, d; int q;\n"
         "void g(void) { r = (unsigned int)(ul / d); q = (int)(sl / 1000); }\n",
         {"\tldy\t_d\n\texg\tx,y\n\tediv\n\ttfr\ty,d\n", "\tldy\t#1000\n\texg\tx,y\n\tedivs\n\ttfr\ty,d\n",
          "\tstd\t_r\n", "\tstd\t_q\n"},
         {"jsr"}, {"-dv", "", false}},
        {"int a; unsigned b; long l;\nvoid g(void) { l = ((long)a << 16) | b; }\n",
         {"_g:\n\tldx\t_a\n\tldd\t_b\n\tstd\t_l+2\n\tstx\t_l\n\trts\n"}, {}},
        // ?: without the optimiser: the jump over the second arm is shortened to bra as well.
        {"int g(int a) { return a ? 3 : 4; }\n", {"\tldd\t#3\n\tbra\tL6\nL4:\n\tldd\t#4\nL6:\n"}, {"jmp", "jbr"}},
        // a && b: both operands branch to the one false label.
        {"int a, b, r;\nvoid g(void) { if (a && b) r = 1; }\n", {"\tldd\t_a\n\tbeq\tL3\n\tldd\t_b\n\tbeq\tL3\n"}, {}},
        // An assignment generates its right operand first: the call, then the store through p.
        {"int *p; extern int f(void);\nvoid g(void) { *p = f(); }\n", {"\tjsr\t_f\n\tstd\t[_p]\n"}, {}},
        // Two operands that both come in D: one is pushed while the other is computed.
        {"int r; extern int f(void), h(void);\nvoid g(void) { r = f() * h(); }\n",
         {"\tjsr\t_f\n\tpshd\n\tjsr\t_h\n\ttfr\td,y\n\tpuld\n\temul\n\tstd\t_r\n"}, {}},
        // (a, b): b gets every register again after a's call.
        {"int r, x; extern int f(void);\nvoid g(void) { r = (f(), x); }\n", {"\tjsr\t_f\n\tldd\t_x\n\tstd\t_r\n"}, {}},
        // An unsigned long in X:D made a far pointer: the page byte and address rearranged.
        {"char @far *fp; unsigned long l;\nvoid g(void) { fp = (char @far *)l; }\n",
         {"\tldx\t_l\n\texg\td,x\n\ttfr\tb,a\n\tclrb\n\tstd\t_fp+2\n\tstx\t_fp\n"}, {}, {"-t3", "-nx", false}},
        // *p = *q with offsets of 16 or more: no common base on the HCS12, one movw on the S12X.
        {"int *p, *q;\nvoid g(void) { p[10] = q[20]; }\n", {"\tldd\t40,y\n", "\tstd\t20,y\n"}, {"movw"}},
        {"int *p, *q;\nvoid g(void) { p[10] = q[20]; }\n", {"\tmovw\t40,x,20,y\n"}, {}, {"-t3", "-nx", false}},
        // x++ as a value: the old value stays in Y, one lea makes the new one.
        {"int x, r;\nvoid g(void) { r = x++; }\n", {"\tldy\t_x\n\tleax\t1,y\n\tstx\t_x\n\tsty\t_r\n"}, {"inx", "iny"}},
        // l += a * b of signed ints into a long in memory: one emacs.
        {"long l; int a, b;\nvoid g(void) { l += (long)a * b; }\n", {"\tldx\t#_a\n\tldy\t#_b\n\temacs\t_l\n"}, {"jsr"}},
        // The static frame of a static @nostack function belongs to its file (another file may
        // have a function of the same name): neither defined public nor referenced as external;
        // a public function's frame is public.
        {"@nostack static int h(int a, int b) { return a - b; }\nint g(void) { return h(7, 2); }\n",
         {"_h.L:\n", "\tjsr\tL"}, {"xdef\tL", "xref\tL"}},
        {"@nostack int h(int a, int b) { return a - b; }\nint g(void) { return h(7, 2); }\n",
         {"\txdef\t_h.L\n"}, {}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.write("t.c", c.source);
        std::string text = compile(dir, dir.file("t.c"), {}, c.route);
        for (const char* p : c.present) EXPECT_NE(text.find(p), std::string::npos) << c.source << "\n" << p << "\n" << text;
        for (const char* a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << c.source << "\n" << a << "\n" << text;
    }
}

// A long constant used twice as a memory operand: one literal serves both uses.
TEST(Compile, LongLiteralIsShared) {
    ScratchDir dir;
    dir.write("t.c", "long la, lb, lc, ld;\nvoid g(void) { la = lb * 70000; lc = ld * 70000; }\n");
    std::string text = compile(dir, dir.file("t.c"), {}, {"-t2", "", false});
    EXPECT_EQ(cg_test::count_lines_with(text, "\tdc.l\t70000"), 1) << text;
    EXPECT_EQ(cg_test::count_lines_with(text, "\tjsr\tc_lmul"), 2) << text;
}

}  // namespace

// The generator's own labels are counted over the whole unit: past 65535
// they go on growing instead of starting again, so no label repeats.
TEST(Compile, LabelsGoOnPastSixteenBits) {
    ScratchDir dir;
    std::string source = "int v, a;\n";
    for (int f = 0; f < 100; ++f) {
        source += "void f" + std::to_string(f) + "(void) {\n";
        for (int s = 0; s < 200; ++s) source += " v = a ? " + std::to_string(s) + " : v;\n";
        source += "}\n";
    }
    dir.write("t.c", source);
    // The text itself shows a repeated label; assembling it would only
    // repeat that check at much greater cost.
    RunResult parsed = cg_test::run_program(dir, "vpm12", {"-o", "t.i", "t.c"});
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    RunResult generated = cg_test::run_program(dir, "vgm12", {"-no", "-o", "t.s", "t.i"});
    ASSERT_EQ(generated.status, 0) << generated.err;
    std::istringstream lines(dir.read("t.s"));
    std::set<std::string> defined;
    std::string line;
    size_t labels = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] != 'L' || line.back() != ':') continue;
        ++labels;
        EXPECT_TRUE(defined.insert(line).second) << line;
    }
    EXPECT_EQ(labels, 40000u);
}
