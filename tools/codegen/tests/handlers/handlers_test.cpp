// C sources through the parser, the generator, the optimiser and the
// assembler: the code shapes of bit-fields, structure copies, 4-byte moves
// and pushes, and far pointers, and a corpus that assembles on every route.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/codegen/tests/test_support.h"

namespace {

using cg_test::RunResult;
using cg_test::ScratchDir;

// A path through the tools. The first generator option must be the processor, because the corpus
// test prints generator[0] in its trace. Being a plain aggregate, it can be written inline in a
// table row as a braced option list and a flag.
struct Route {
    std::vector<std::string> generator;  // generator options
    // When false, compile passes -no to the generator and hands its text straight to the
    // assembler; when true, -no is left out and vom12 runs in between.
    bool optimiser = false;
};

// The assembler's processor option is derived from the generator's, so the two cannot disagree
// about which instructions exist.
std::vector<std::string> assembler_options(const Route& route) { return cg_test::assembler_processor(route.generator); }

// Compiles `source` on `route`; the generated text (before the optimiser).
// Any diagnostic of the parser, the generator, the optimiser or the
// assembler fails the test.
std::string compile(const ScratchDir& dir, const std::string& source, const Route& route) {
    RunResult parsed = cg_test::run_program(dir, "vpm12", {"-o", "c.i", source});
    // The checks in this function are EXPECTs because an ASSERT returns without a value and cannot
    // be used in a function that returns one. After a failed step the later ones still run, so the
    // first reported failure is the one to look at.
    EXPECT_EQ(parsed.status, 0) << parsed.err << parsed.out;
    std::vector<std::string> g = route.generator;
    // Added to a copy, so the caller's route keeps its processor at index 0. For -t2 the final
    // command line is -no -t2 -o c.s c.i.
    if (!route.optimiser) g.insert(g.begin(), "-no");
    g.insert(g.end(), {"-o", "c.s", "c.i"});
    RunResult generated = cg_test::run_program(dir, "vgm12", g);
    EXPECT_EQ(generated.status, 0) << generated.err << generated.out;
    // Stricter than the status: a warning from a run that succeeds also fails the test.
    EXPECT_EQ(generated.err + generated.out, "");
    // The generator's text is kept apart from what gets assembled. Callers search this one, so
    // expected shapes do not depend on what the optimiser rewrites, even on a route that runs it.
    std::string text = dir.read("c.s");
    std::string assembled_text = text;
    if (route.optimiser) {
        RunResult optimised = cg_test::run_program(dir, "vom12", {"-o", "co.s", "c.s"});
        EXPECT_EQ(optimised.status, 0) << optimised.err;
        assembled_text = dir.read("co.s");
    }
    // On an optimised route this is the content of co.s, otherwise the generator's own text.
    // Assembling it proves that the instructions and operands are accepted, not that they compute
    // the right result; HandlerRuns below covers results for some programs.
    RunResult assembled = cg_test::assemble(dir, assembled_text, assembler_options(route));
    EXPECT_EQ(assembled.status, 0) << assembled.err << assembled.out << "\n" << assembled_text;
    EXPECT_EQ(assembled.err + assembled.out, "") << assembled_text;
    return text;
}

// Six sources on four routes make 24 runs. The returned text is ignored: what counts is that every
// tool succeeds and that the generator and the assembler stay silent.
TEST(HandlerCorpus, AssemblesOnEveryRoute) {
    const Route routes[] = {{{"-t2"}, false}, {{"-t2"}, true}, {{"-t3"}, false}, {{"-t3"}, true}};
    for (const char* file : {"bitfields.c", "moves.c", "farptr.c", "arith.c", "bitcopy.c", "shifts.c"}) {
        for (const Route& route : routes) {
            // The failing EXPECT lies inside compile and would not tell which source and route it
            // was working on; the trace adds both.
            SCOPED_TRACE(std::string(file) + " " + route.generator[0] + (route.optimiser ? "" : " -no"));
            // A new directory per run, so that a c.i, c.s or co.s left by the previous route can
            // never stand in for one that was not produced.
            ScratchDir dir;
            compile(dir, std::string(VT_SOURCE_DIR) + "/tools/codegen/tests/handlers/corpus/" + file, route);
        }
    }
}

// One expectation about generated code. The texts are plain substrings, with tabs and line ends as
// the generator writes them. Instructions that must follow each other directly belong in one
// string; separate strings are looked for independently and their order is not checked.
struct Shape {
    const char* what;
    // Just a pointer: a source built at run time must be held by the caller until check_shapes
    // returns.
    const char* source;
    std::vector<const char*> present;
    // Matched as substrings too, so a short text bars a whole family: lea rules out leax, leay and
    // leas alike.
    std::vector<const char*> absent;
    // Rows that leave this out run for -t2 without the optimiser. Rows that need the S12X or
    // another option give their own route as the fifth value.
    Route route = {{"-t2"}, false};
};

// Each row is compiled in its own directory, and the source must pass the parser, the generator
// and the assembler before its text is of interest. The whole text is printed with a failed
// search, since a missing shape is hard to understand without the code that came instead.
void check_shapes(const std::vector<Shape>& shapes) {
    for (const Shape& c : shapes) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("t.c", c.source);
        std::string text = compile(dir, dir.file("t.c"), c.route);
        for (const char* p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
        for (const char* a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
    }
}

// The byte masks are the field's ones shifted to its position. Three bits at bit 2 give 7 * 4 =
// 28, and the constant 5 becomes 5 * 4 = 20. For an int the high byte comes first in memory, so
// bits 0 to 7 are found at _s+1: three bits at bit 3 give 56, and the value 2 gives 16. For an and
// with a constant, the mask holds the field bits to clear: a 3-bit field at bit 1 has mask 14, and
// keeping bit 0 of its value leaves 14 - 2 = 12.
TEST(HandlerShapes, BitFields) {
    // Long masks follow the library call as two words, high word first. Twenty bits at bit 4 are
    // 0x00FFFFF0, written 255,-16; twenty bits at bit 12 are 0xFFFFF000, written -1,-4096. The
    // EEPROM value is passed unshifted: 0x12345 is 1 in X and 0x2345 = 9029 in D. The constant
    // written byte by byte is shifted first: 0x12345 at bit 4 becomes 0x123450, so _s+1 gets 18,
    // _s+2 gets 52, and the upper half of _s+3 gets 80 under mask 240.
    check_shapes({
        {"constant 5 into a 3-bit field at bit 2: clear the mask, set the new bits",
         "struct { unsigned char a:2; unsigned char f:3; } s;\nvoid g(void) { s.f = 5; }\n",
         {"\tbclr\t_s,28\n\tbset\t_s,20\n"}, {"ldab", "stab"}},
        {"all ones into a field covering its byte: a byte store, no bclr",
         "struct { unsigned char f:8; } s;\nvoid g(void) { s.f = 255; }\n", {"\tldab\t#255\n\tstab\t_s\n"}, {"bclr"}},
        {"a volatile field without -bv: one load, and, or, one store",
         "volatile struct { unsigned char lo:4; unsigned char hi:4; } v;\nvoid g(void) { v.hi = 5; }\n",
         {"\tldab\t_v\n\tandb\t#15\n\torab\t#80\n\tstab\t_v\n"}, {"bclr", "bset"}},
        {"a volatile field with -bv: bclr and bset",
         "volatile struct { unsigned char lo:4; unsigned char hi:4; } v;\nvoid g(void) { v.hi = 5; }\n",
         {"\tbclr\t_v,240\n\tbset\t_v,80\n"}, {"orab"}, {{"-t2", "-bv"}, false}},
        {"an int field at bits 0 to 7 lives in the object's second byte",
         "struct { unsigned a:3; unsigned f:3; unsigned z:10; } s;\nvoid g(void) { s.f = 2; }\n",
         {"\tbclr\t_s+1,56\n\tbset\t_s+1,16\n"}, {}},
        {"a field value stored: shifted, the field cleared in memory, or-ed and stored",
         "struct { unsigned char a:1; unsigned char f:3; } s; unsigned char u;\nvoid g(void) { s.f = u; }\n",
         {"\tlslb\n\tbclr\t_s,14\n\tandb\t#14\n\torab\t_s\n\tstab\t_s\n"}, {}},
        {"a one-bit field from a value: bit 0 tested, the field bit set or cleared",
         "struct { unsigned char a:1; unsigned char f:1; } s; unsigned char u;\nvoid g(void) { s.f = u; }\n",
         {"\tbitb\t#1\n", "\tbset\t_s,2\n", "\tbclr\t_s,2\n"}, {"orab"}},
        {"a field in the first byte read: its byte loaded and masked (the parser reads it as a char field)",
         "struct { unsigned a:8; unsigned f:6; unsigned b:2; } s; int r;\nvoid g(void) { r = s.f; }\n",
         {"\tldab\t_s\n\tandb\t#63\n\tclra\n"}, {"lsr"}},
        {"a 10-bit field at bit 4 read: the word shifted down four times, the high byte masked",
         "struct { unsigned a:4; unsigned f:10; unsigned b:2; } s; int r;\nvoid g(void) { r = s.f; }\n",
         {"\tldd\t_s\n\tlsrd\n\tlsrd\n\tlsrd\n\tlsrd\n\tanda\t#3\n\tstd\t_r\n"}, {"andb"}},
        {"or and and with constants are bset and bclr on the field's byte",
         "struct { unsigned char a:1; unsigned char f:3; } s;\nvoid g(void) { s.f |= 2; s.f &= 1; }\n",
         {"\tbset\t_s,4\n", "\tbclr\t_s,12\n"}, {"orab", "andb"}},
        {"exclusive or loads, flips and stores the byte",
         "struct { unsigned char a:1; unsigned char f:3; } s;\nvoid g(void) { s.f ^= 1; }\n",
         {"\tldab\t_s\n\teorb\t#2\n\tstab\t_s\n"}, {}},
        {"a 24-bit long field at bit 8 from X:D: exchanged, stab then stx",
         "struct { unsigned long a:8; unsigned long p:24; } s; long la;\nvoid g(void) { s.p = la; }\n",
         {"\texg\td,x\n\tstab\t_s\n\tstx\t_s+1\n"}, {}},
        {"a long field of another shape goes through the library with its mask",
         "struct { unsigned long a:4; unsigned long m:20; unsigned long z:8; } s; unsigned long u;\n"
         "void g(void) { s.m = u; u = s.m; }\n",
         {"\tldy\t#_s\n\tjsr\tc_bfput\n\tdc.w\t255,-16\n", "\tjsr\tc_bfget\n\tdc.w\t255,-16\n"}, {}},
        {"a volatile long field narrower than a word at bit 0 is read whole: the low word keeps only its bits",
         "struct { unsigned long f:11; unsigned long z:21; } volatile s; unsigned long r;\nvoid g(void) { r = s.f; }\n",
         {"\tldd\t_s\n\tldx\t_s+2\n\tclra\n\tandb\t#0\n\texg\td,x\n\tanda\t#7\n"}, {}},
        {"the same on the S12X: the high word masked in X, the low one in D",
         "struct { unsigned long f:5; unsigned long z:27; } volatile s; unsigned long r;\nvoid g(void) { r = s.f; }\n",
         {"\tldx\t_s\n\tldd\t_s+2\n\tandx\t#0\n\tclra\n\tandb\t#31\n"}, {}, {{"-t3"}, false}},
        {"a volatile long field at bit 8 narrower than a word: the word above its low byte masked",
         "struct { unsigned long b:8; unsigned long f:12; unsigned long z:12; } volatile s; unsigned long r;\n"
         "void g(void) { r = s.f; }\n",
         {"\tldab\t_s\n\tldx\t_s+1\n\tclra\n\tandb\t#0\n\texg\td,x\n\tanda\t#15\n"}, {}},
        {"a constant into a 32-bit long field in the frame: through D, movw not reaching past 15 bytes on the HCS12",
         "struct T { unsigned long a:32; };\nextern void use(void *);\n"
         "void g(void) { char pad[30]; struct T l; l.a = 0x12345678; use(&l); use(pad); }\n",
         {"\tldd\t#4660\n\tstd\tOFST-4,s\n\tldd\t#22136\n\tstd\tOFST-2,s\n"}, {"movw"}},
        {"the same on the S12X, whose movw takes any offset",
         "struct T { unsigned long a:32; };\nextern void use(void *);\n"
         "void g(void) { char pad[30]; struct T l; l.a = 0x12345678; use(&l); use(pad); }\n",
         {"\tmovw\t#4660,OFST-4,s\n\tmovw\t#22136,OFST-2,s\n"}, {}, {{"-t3"}, false}},
        {"EEPROM fields: the address in Y, the value in B, D or X:D, the mask behind the call",
         "@eeprom struct { unsigned char a:3; unsigned char b:5; } ef;\n"
         "@eeprom struct { unsigned long a:12; unsigned long b:20; } el;\nunsigned char u;\n"
         "void g(void) { ef.a = 5; ef.b = u; el.b = 0x12345; }\n",
         {"\tldy\t#_ef\n\tldab\t#5\n\tjsr\tc_eewbfb\n\tdc.b\t7\n", "\tjsr\tc_eewbfb\n\tdc.b\t248\n",
          "\tldx\t#1\n\tldd\t#9029\n\tjsr\tc_eewbfx\n\tdc.w\t-1,-4096\n"},
         {"bset", "stab"}},
        {"a long field constant is written byte by byte",
         "struct { unsigned long a:4; unsigned long m:20; unsigned long z:8; } s;\nvoid g(void) { s.m = 0x12345; }\n",
         {"\tbclr\t_s+3,240\n\tbset\t_s+3,80\n", "\tldab\t#52\n\tstab\t_s+2\n", "\tldab\t#18\n\tstab\t_s+1\n"},
         {"bfput"}},
    });
}

// The loop counts words, not bytes: 300 bytes are 150 words, which fits in B, while 600 bytes are
// 300 words, more than the 255 B can hold, so D counts. An odd size such as 301 keeps the same 150
// words and moves the last byte after the loop.
TEST(HandlerShapes, Moves) {
    // In the unrolled copy the last move has no post-increment, as the pointers are not used
    // again. In the 4-byte move the low word is the one at offset 2, because the high word comes
    // first in memory.
    check_shapes({
        {"two bytes between pointers in X and Y: one movw, no loop, no lea",
         "struct two { int a; };\nvoid g(struct two *p, struct two *q) { *p = *q; }\n", {"\tmovw\t0,x,0,y\n"},
         {"dbne", "lea", "2,x+"}},
        {"300 bytes: a byte count of words in B",
         "struct big { char b[300]; } x, y;\nvoid g(void) { x = y; }\n", {"\tldab\t#150\n", "\tdbne\tb,"}, {"movb"}},
        {"301 bytes: the odd byte after the loop",
         "struct big { char b[301]; } x, y;\nvoid g(void) { x = y; }\n", {"\tdbne\tb,L", "\tmovb\t0,y,0,x\n"}, {}},
        {"600 bytes: a word count in D",
         "struct huge { char b[600]; } x, y;\nvoid g(void) { x = y; }\n", {"\tldd\t#300\n", "\tdbne\td,"}, {}},
        {"6 bytes: two post-incremented word moves and a plain one",
         "struct six { int a, b, c; } x, y;\nvoid g(void) { x = y; }\n",
         {"\tmovw\t2,y+,2,x+\n\tmovw\t2,y+,2,x+\n\tmovw\t0,y,0,x\n"}, {"dbne"}},
        {"a 4-byte memory move goes low word first through D",
         "long a, b;\nvoid g(void) { a = b; }\n", {"\tldd\t_b+2\n\tstd\t_a+2\n\tldd\t_b\n\tstd\t_a\n"}, {}},
        {"a float argument that becomes a double: 8 bytes at Y, then ftod",
         "extern void t(double); float f;\nvoid g(void) { t(f); }\n", {"\tleay\t8,-s\n\tjsr\tc_ftod\n"}, {}},
        {"a double argument is copied onto the stack from its address",
         "extern void t(double); double d;\nvoid g(void) { t(d); }\n", {"\tldy\t#_d\n\tjsr\tc_dtos\n"}, {}},
    });
}

// An address splits into a page of 16 KB and a place in the window at 0x8000. 0xA8000 / 0x4000 is
// exactly 42, so the offset is 0x8000, printed as -32768. 0x34567 is page 13 with remainder 0x567,
// giving 0x8567, which is 34151 as an address and -31385 as a signed immediate.
TEST(HandlerShapes, FarPointers) {
    // Subtracting an int uses -i = ~i + 1: coma and comb form ~i in D, inx adds the 1 to the
    // pointer, and leax adds the two. With i = 3, X becomes X + 1 - 4, which is X - 3. When the
    // int has to be loaded into D, the page held there is pushed and pulled around the addition.
    check_shapes({
        {"0xA8000 as a far pointer to PPAGE data: page 42, window address 0x8000",
         "char @far *fp;\n@far void g(void) { fp = (char @far *)0xA8000; }\n", {"\tldx\t#-32768\n\tldaa\t#42\n"}, {}},
        {"equality with an immediate far pointer: cpx, bne, cmpa",
         "char @far *fp; int r;\n@far void g(void) { if (fp == (char @far *)0x34567) r = 1; }\n",
         {"\tcpx\t#-31385\n\tbne\t", "\tcmpa\t#13\n"}, {"sbca"}},
        {"a far object at 0x34567 through PPAGE: page 13, addressed as 0x8567",
         "char c;\n@far void g(void) { *(char @far *)0x34567 = c; }\n", {"#13", "PPAGE", "\t34151\n"}, {}},
        {"a dereference loads the page byte into PPAGE first",
         "char @far *fp; char c;\n@far void g(void) { c = *fp; }\n", {"\tldaa\t_fp+2\n\tstaa\tPPAGE\n"}, {}},
        {"a far pointer plus an int: the page pushed, the sum in X, the page back",
         "char @far *fp;\nchar @far *fq;\nint i;\n@far void g(void) { fq = fp + i; }\n",
         {"\tpshd\n\tldd\t_i\n\tleax\td,x\n\tpuld\n"}, {}},
        {"a far pointer minus an int: the int negated through coma, comb and inx",
         "char @far *fp;\nchar @far *fq;\nint i;\n@far void g(void) { fq = fp - i; }\n",
         {"\tcoma\n\tcomb\n\tinx\n\tleax\td,x\n"}, {}},
        {"S12X: an unsigned int widened into a long in memory: the low word stored, the high word cleared",
         "unsigned long ul; unsigned u;\nvoid g(void) { ul = u; }\n", {"\tldd\t_u\n\tstd\t_ul+2\n\tclrw\t_ul\n"}, {},
         {{"-t3"}, false}},
        {"S12X: a near address into a far pointer: the offset, then the page of the object",
         "char @far *fp; char buf[4];\nvoid g(void) { fp = buf; }\n",
         {"\tldd\t#_buf\n\tstd\t_fp\n\tldaa\t#page(_buf)\n\tclrb\n\tstd\t_fp+2\n"}, {}, {{"-t3"}, false}},
        {"a structure copied through a far pointer sets the page register first",
         "struct st { int a, b, c; } @far *sp; struct st sv;\n@far void g(void) { sv = *sp; }\n",
         {"\tstaa\tPPAGE\n", "\tmovw\t2,x+,2,y+\n"}, {}},
        // A global object may run across 64 KB pages and past one: GPAGE
        // takes the page of the byte a constant offset reaches, and a long
        // index moves the page with its high part.
        {"S12X: a constant offset into a global object: the page of the whole address",
         "@far @gpage char gb[100000]; char c;\nvoid g(void) { c = gb[99999]; }\n",
         {"\tmovb\t#phigh(_gb+99999),GPAGE\n\tgldab\t_gb+99999\n"}, {"phigh(_gb)", "-31073"},
         {{"-t3"}, false}},
        {"S12X: a long index into a global object: the whole address added up, its page into GPAGE",
         "@far @gpage char gb[100000]; char c; long i;\nvoid g(void) { c = gb[i]; }\n",
         {"\tadca\t", "\tstaa\tGPAGE\n\tgldab\t0,x\n"}, {"_gb,y"}, {{"-t3"}, false}},
        {"S12X: an element larger than an int is scaled in long arithmetic, the page moved by the product",
         "struct R { char v[40000]; };\n@far @gpage struct R r[3]; char c; int i;\nvoid g(void) { c = r[i].v[5]; }\n",
         {"\tadca\t", "\tstaa\tGPAGE\n"}, {"_r+5,y"}, {{"-t3"}, false}},
        {"S12X: an int index keeps to the object's own 64 KB page: the page of its start",
         "@far @gpage char gb[1000]; char c; int i;\nvoid g(void) { c = gb[i]; }\n",
         {"\tmovb\t#phigh(_gb),GPAGE\n\tgldab\t_gb,y\n"}, {"adca"}, {{"-t3"}, false}},
    });
}

// A far object behind a page window is reached with the page of its start:
// a constant offset beyond the window is refused, naming the object and the
// offset, in code and in the data that holds a far address.
TEST(HandlerShapes, OffsetsBeyondAPageWindowAreRefused) {
    // The rows fix the window sizes from both sides: 4095 is accepted and 4096 refused for RPAGE,
    // 16383 accepted and 16384 refused for PPAGE, and 1024 refused for EPAGE. An error in code
    // starts with the function, as in @g(); one in an initialiser has no such prefix.
    const struct {
        const char* source;
        const char* generator;
        const char* message;  // nullptr: generated
    } cases[] = {
        {"@far char fa[8192]; char c;\nvoid g(void) { c = fa[5000]; }\n", "-t3",
         "@g() offset beyond the RPAGE window: fa+5000\n"},
        {"@far char fa[8192]; @far char *p;\nvoid g(void) { p = &fa[4096]; }\n", "-t3",
         "@g() offset beyond the RPAGE window: fa+4096\n"},
        {"@far char fa[8192];\n@far char *p = &fa[6000];\n", "-t3", "offset beyond the RPAGE window: fa+6000\n"},
        {"@far @eeprom char e[2048]; char c;\nvoid g(void) { c = e[1024]; }\n", "-t3",
         "@g() offset beyond the EPAGE window: e+1024\n"},
        {"@far char t[20000]; char c;\n@far void g(void) { c = t[16384]; }\n", "-t2",
         "@g() offset beyond the PPAGE window: t+16384\n"},
        {"@far char fa[4096]; char c;\nvoid g(void) { c = fa[4095]; }\n", "-t3", nullptr},
        {"@far char t[20000]; char c;\n@far void g(void) { c = t[16383]; }\n", "-t2", nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.source);
        ScratchDir dir;
        dir.write("t.c", k.source);
        // The steps are spelled out instead of calling compile, which would report the expected
        // refusal as a failure.
        RunResult parsed = cg_test::run_program(dir, "vpm12", {"-o", "c.i", "t.c"});
        // The parser must accept each source. Otherwise the generator would fail for want of
        // input, and its non-zero status would say nothing about the offset.
        ASSERT_EQ(parsed.status, 0) << parsed.err << parsed.out;
        RunResult generated = cg_test::run_program(dir, "vgm12", {k.generator, "-o", "c.s", "c.i"});
        const std::string text = generated.err + generated.out;
        // A row without a message is one that must generate. The loop has to move on here, because
        // searching for a null pointer is undefined.
        if (!k.message) {
            EXPECT_EQ(generated.status, 0) << text;
            continue;
        }
        // Both are required: a refusal has to stop the build with a non-zero status and also name
        // the object and offset. The message is searched as a substring, so a file position around
        // it does no harm.
        EXPECT_NE(generated.status, 0);
        EXPECT_NE(text.find(k.message), std::string::npos) << text;
    }
}

// A long lives in X:D, but emul and emuls leave their product in Y:D, hence the tfr y,x after
// them. Two unsigned chars need just mul, since 255 * 255 = 65025 still fits in D. A shift by 3 is
// a product with 1 << 3 = 8.
TEST(HandlerShapes, SpecialArithmetic) {
    // emacs takes the addresses of its two factors in X and Y and adds the signed product to the
    // long in memory, so no sum passes through registers. In the join, the value shifted by 16 has
    // a zero low word and the widened int a zero high word: loading one into X and the other into
    // D already is the or.
    check_shapes({
        {"two unsigned chars: the second byte into A and mul",
         "unsigned char a, b;\nint g(void) { return (unsigned)a * b; }\n", {"\tldab\t_a\n\tldaa\t_b\n\tmul\n"}, {"emul"}},
        {"an unsigned char times a small constant is a byte multiply too",
         "unsigned char a; int r;\nvoid g(void) { r = a * 10; }\n", {"\tldaa\t#10\n\tmul\n"}, {"emul"}},
        {"a widened int shifted left by 3 is a signed multiply by 8",
         "int i; long l;\nvoid g(void) { l = (long)i << 3; }\n", {"\tldy\t#8\n\temuls\n\ttfr\ty,x\n"}, {"jsr"}},
        {"two unsigned ints: emul, the high word moved to X",
         "unsigned a, b; unsigned long r;\nvoid g(void) { r = (unsigned long)a * b; }\n",
         {"\temul\n\ttfr\ty,x\n"}, {"emuls", "jsr"}},
        {"signed times unsigned goes to the mixed routine",
         "int a; unsigned b; long r;\nvoid g(void) { r = (long)a * b; }\n", {"\tjsr\tc_emuld\n"}, {}},
        {"a product of two ints added to a long in memory: emacs",
         "int a, b; long acc;\nvoid g(void) { acc += (long)a * b; }\n",
         {"\tldx\t#_a\n\tldy\t#_b\n\temacs\t_acc\n"}, {"jsr"}},
        {"a widened int shifted by 16 joined with an unsigned int: no instruction for the join",
         "unsigned a, b; unsigned long r;\nvoid g(void) { r = ((unsigned long)a << 16) | b; }\n",
         {"\tldx\t_a\n\tldd\t_b\n\tstd\t_r+2\n\tstx\t_r\n"}, {"c_lor", "ora"}},
    });
}

TEST(HandlerShapes, BitCopies) {
    // In these structures flag of s is mask 1 and ready of t mask 2. In is, flag comes after three
    // bits and has mask 8; being within bits 0 to 7 of an int, it is addressed at _is+1.
    const char* decls =
        "struct fl { unsigned char flag:1; unsigned char ready:1; unsigned char x:6; } s, t;\n"
        "struct il { unsigned a:3; unsigned flag:1; unsigned z:12; } is;\n"
        "unsigned char port;\n";
    // Puts one statement into a function g behind the shared declarations.
    auto src = [&](const char* body) { return std::string(decls) + "void g(void) { " + body + " }\n"; };
    // These need names because a Shape stores no more than the c_str() pointer; the strings must
    // live until check_shapes has finished.
    std::string copy = src("s.flag = t.ready;"), masked = src("s.flag |= (port & 0x10) != 0;"),
                masked_value = src("s.flag |= (port & 0x10);"),
                inverted = src("s.flag = !t.ready;"), wide = src("is.flag = t.ready;"), both = src("s.flag &= t.ready;"),
                multi = src("s.flag = (t.x == 0);");
    // A plain assignment needs both bset and bclr with a branch between them. An or can change the
    // destination only by setting it and an and only by clearing it, so one of the two
    // instructions is enough and the other must be absent. The value port & 0x10 is either 0 or
    // 16; its bit 0 is 0 both times, so without the test against 0 the or must not copy bit 4.
    check_shapes({
        {"one-bit field from one-bit field: branch on the source bit, set or clear, no register", copy.c_str(),
         {"\tbrset\t_t,2,L", "\tbclr\t_s,1\n\tbra\tL", "\tbset\t_s,1\n"}, {"ldab", "ldd"}},
        {"|= from a masked byte tested against 0: brclr on bit 4 around bset", masked.c_str(),
         {"\tbrclr\t_port,16,L", "\tbset\t_s,1\n"}, {"bclr", "ldab"}},
        {"|= of the masked byte's value: its bit 0 (0 here) is the field's, no copy of bit 4",
         masked_value.c_str(), {}, {"brclr\t_port", "brset\t_port"}},
        {"= from a negated bit: the test is inverted to brclr", inverted.c_str(), {"\tbrclr\t_t,2,L"}, {"ldab"}},
        {"an int field at bits 0 to 7 is addressed in the second byte", wide.c_str(),
         {"\tbclr\t_is+1,8\n", "\tbset\t_is+1,8\n"}, {}},
        {"&= clears the destination when the source bit is clear", both.c_str(),
         {"\tbrset\t_t,2,L", "\tbclr\t_s,1\n"}, {"bset"}},
        {"a wider field tested against 0 is not a bit test", multi.c_str(), {}, {"brset", "brclr"}},
        {"= from a comparison: the compare, bset, a bra around, bclr",
         "struct { unsigned char flag:1; } s; int a, b;\nvoid g(void) { s.flag = (a < b); }\n",
         {"\tcpd\t_b\n", "\tbset\t_s,1\n\tbra\tL", "\tbclr\t_s,1\nL"}, {"ldab"}},
        {"|= of a plain char from a comparison sets its bit 0",
         "unsigned char c; int a, b;\nvoid g(void) { c |= (a == b); }\n", {"\tbset\t_c,1\n"}, {"orab"}},
        {"&= from a comparison clears the bit when the condition is false",
         "struct { unsigned char flag:1; } s; int a, b;\nvoid g(void) { s.flag &= (a != b); }\n",
         {"\tbclr\t_s,1\n"}, {"bset"}},
    });
}

// Whole bytes are moved by loading from shifted addresses, and the rest is shifted bit by bit: 9
// is one byte and one shift, 12 is one byte and a remaining count of 4. For the shift by 9, lsrb
// drops a bit of the high word into the carry, exg brings the low word into D without touching it,
// and rora and rorb carry it on down.
TEST(HandlerShapes, LongShifts) {
    // For the count of 40, sex fills A with the sign of the top byte, and the two transfers copy
    // it to B and then to X. For the left shift by 24, 0x12345678 puts 0x78 in A and 0 in B; X
    // receives 0x7800, and clearing A leaves D zero, so X:D is 0x78000000.
    check_shapes({
        {"a signed long shifted right by 40: X:D filled with the sign",
         "long l, r;\nvoid g(void) { r = l >> 40; }\n", {"\tldab\t_l\n\tsex b,d\n\ttfr\ta,b\n\ttfr\td,x\n"},
         {"jsr"}},
        {"unsigned right by 16: the high word into D, X cleared",
         "unsigned long u, v;\nvoid g(void) { v = u >> 16; }\n", {"\tldd\t_u\n\tldx\t#0\n"}, {"jsr"}},
        {"the same on the S12X clears X with clrx",
         "unsigned long u, v;\nvoid g(void) { v = u >> 16; }\n", {"\tldd\t_u\n\tclrx\n"}, {"jsr"},
         {{"-t3"}, false}},
        {"unsigned right by 9: one shift through both halves",
         "unsigned long u, v;\nvoid g(void) { v = u >> 9; }\n",
         {"\tldab\t_u\n\tldx\t_u+1\n\tclra\n\tlsrb\n\texg\td,x\n\trora\n\trorb\n"}, {"jsr"}},
        {"unsigned right by 12 without inline calls: the remaining count for lursha",
         "unsigned long u, v;\nvoid g(void) { v = u >> 12; }\n", {"\tldaa\t#4\n\tjsr\tc_lursha\n"}, {}},
        {"signed right by 12: a loop on the remaining count",
         "long l, r;\nvoid g(void) { r = l >> 12; }\n", {"\tldaa\t#4\n", "\tdbne\ta,L", "\tsex\tb,d\n"}, {"jsr"}},
        {"signed right by 16: the sign word through a branch",
         "long l, r;\nvoid g(void) { r = l >> 16; }\n", {"\tldx\t#0\n\tldd\t_l\n\tbpl\tL", "\tleax\t-1,x\n"}, {},
         {{"-t3"}, false}},
        {"left by 24: the lowest byte into A, no library call",
         "long l, r;\nvoid g(void) { r = l << 24; }\n", {"\tldaa\t_l+3\n\tclrb\n\ttfr\td,x\n\tclra\n"}, {"jsr"}},
    });
}

// The stack grows downwards, so what is pushed last lies lowest. D, with the page in A and a zero
// in B, must go first and X with the offset second; then memory holds offset, page and zero in
// that order.
TEST(HandlerShapes, FarStructureCopy) {
    check_shapes({
        {"a far source pushed for the copy routine lies as a far pointer in memory: offset on top, then the page",
         "@far struct rec { int id; char tag[4]; long v; } a, b;\nvoid g(void) { b = a; }\n",
         {"\tldx\t#_a\n\tldaa\t#page(_a)\n\tclrb\n\tpshd\n\tpshx\n", "\tjsr\tc_dsmov\n"}, {"exg"},
         {{"-t3"}, false}},
    });
}

TEST(HandlerShapes, FarBitFieldsThroughX) {
    // a, b and c fill 16 bits and d and e one more byte, so the long holding f and h starts at
    // offset 3: its high word is at 3 and its low word at 5.
    const char* decl =
        "@far struct bf { unsigned a:3; unsigned b:6; unsigned c:7; unsigned char d:5; unsigned char e:3;"
        " unsigned long f:20; unsigned long h:12; } t;\n";
    // X is both the base address and the register for the high word. Loading the high word first
    // would destroy the address, so the reverse order is listed as absent. Twenty bits leave 20 -
    // 16 = 4 in the high word, hence the mask 15.
    std::string read = std::string(decl) + "unsigned long r;\nvoid g(void) { r = t.f; }\n";
    // The constant is 0x197239, one bit wider than the 20-bit field.
    std::string update = std::string(decl) + "void g(void) { t.f |= 1667641UL; }\n";
    check_shapes({
        {"a long field of a far structure read through X: the low word first, X last", read.c_str(),
         {"\tldd\t5,x\n\tldx\t3,x\n\tandx\t#15\n"}, {"\tldx\t3,x\n\tldd\t5,x\n"}, {{"-t3"}, false}},
        {"the page of a far object reached through a register is pushed from its page register", update.c_str(),
         {"\tldaa\tRPAGE\n\tpsha\n", "\tmovb\t1,s+,RPAGE\n"}, {"page()"}, {{"-t3"}, false}},
    });
}

TEST(HandlerShapes, GlobalPageData) {
    // The global loads and stores such as gldab, and the GPAGE register they use, exist on the
    // S12X and not on the HCS12, so these rows all need -t3.
    const Route s12x = {{"-t3"}, false};
    // An and on a field must leave its neighbours alone, so the mask has ones outside the field.
    // For y at bit 2, 3 * 4 = 12 plus the two bits of x gives 15; for b at bit 3, 3 * 8 = 24 plus
    // the three bits of a gives 31. The constant 100000 is 0x186A0, so its high word is 1. Saved
    // pages must come from phigh, the global page, and not from the page operator used for window
    // addresses.
    check_shapes({
        {"and on a global-page char field keeps the neighbouring field's bits",
         "@gpage struct { unsigned char x:2; unsigned char y:6; } gc;\nvoid g(void) { gc.y &= 3; }\n",
         {"\tgldab\t_gc\n\tandb\t#15\n\tgstab\t_gc\n"}, {}, s12x},
        {"and on a global-page int field in the low byte keeps the bits below it",
         "@gpage struct { unsigned a:3; unsigned b:5; unsigned c:8; } gi;\nvoid g(void) { gi.b &= 3; }\n",
         {"\tgldab\t_gi+1\n\tandb\t#31\n\tgstab\t_gi+1\n"}, {}, s12x},
        {"a long stored into global-page data: GPAGE gets the data area's page, then global stores",
         "@gpage long gl;\nvoid g(void) { gl = 100000L; }\n",
         {"\tmovb\t#phigh(__sgdata),GPAGE\n\tldd\t#1\n\tgstd\t_gl\n", "\txref\t__sgdata\n"}, {}, s12x},
        {"a compound assignment saves the page of a named global-page object as its global page",
         "@gpage long gl; @gpage int gi;\nvoid g(void) { gl += gi; }\n",
         {"\tldaa\t#phigh(_gl)\n\tpsha\n", "\tmovb\t1,s+,GPAGE\n\tgstd\t_gl+2\n"}, {"#page("}, s12x},
        {"reached through a register, the saved page is that of the data area",
         "@gpage struct { int a; long b; } gs;\nvoid g(void) { gs.b -= gs.a; }\n",
         {"\tldaa\t#phigh(__sgdata)\n\tpsha\n"}, {"#page("}, s12x},
    });
}

// Programs that check their own results on the simulated HCS12X: global-page
// data and bit-fields, far structures copied through the page window.
TEST(HandlerRuns, GlobalPageAndFarDataOnTheS12X) {
    // main returns 0 when its checks hold and otherwise the number of the first one that failed,
    // so the status printed by the test points to the line in the source.
    struct Case {
        const char* what;
        const char* source;
    };
    // The expected values can be worked by hand. 19 & 3 is 3, then 3 | 16 is 19, and 19 ^ 1 is 18.
    // 3973 is 0xF85, and with 0xF0F it leaves 0xF05. 100000 / 64 is 1562 and 6400 / 64 is 100;
    // their remainders by 64 are 26 and 36. Of the two sums, 42746 has a zero high word and
    // 0x10000 a zero low word, so a test that looks at one half alone gets one of them wrong.
    const Case cases[] = {
        {"global-page scalars and bit-fields: stores, compound assignments, logic on fields",
         "@gpage long gl; @gpage int gi = 1234;\n"
         "@gpage struct G { unsigned a:3; unsigned b:5; unsigned c:8; } g;\n"
         "@gpage struct { int a; long b; } gs = {3, 70000L};\n"
         "int main(void) {\n"
         "  gl = 100000L; gl += gi; if (gl != 101234L) return 1;\n"
         "  gs.b -= gs.a; if (gs.b != 69997L) return 2;\n"
         "  g.a = 5; g.b = 19; g.c = 200;\n"
         "  g.b &= 3; if (g.b != 3 || g.a != 5 || g.c != 200) return 3;\n"
         "  g.b |= 16; g.b ^= 1; if (g.b != 18 || g.a != 5) return 4;\n"
         "  g.b = g.a; if (g.b != 5 || g.a != 5) return 5;\n"
         "  return 0;\n}\n"},
        {"far structures copied through the page window in both directions",
         "@far struct rec { int id; char tag[4]; long v; } a, b;\n"
         "int main(void) {\n"
         "  struct rec r = {7, \"abc\", 123456L};\n"
         "  a = r; b = a; r.v = 0; r = b;\n"
         "  if (b.id != 7 || b.tag[2] != 'c' || b.v != 123456L) return 1;\n"
         "  if (r.v != 123456L || r.id != 7) return 2;\n"
         "  return 0;\n}\n"},
        {"long bit-fields of a far structure written and read back through the page window",
         "@far struct bf { unsigned a:3; unsigned b:6; unsigned c:7; unsigned long f:20; unsigned long h:12; } s;\n"
         "int main(void) {\n"
         "  s.h = 3973UL; s.f = 0x12345UL;\n"
         "  if (s.h != 3973UL || s.f != 0x12345UL) return 1;\n"
         "  s.f |= 0x80000UL; s.h &= 0xf0fUL;\n"
         "  if (s.f != 0x92345UL || s.h != 0xf05UL) return 2;\n"
         "  return 0;\n}\n"},
        {"the high word of a long sum tested for zero after the addition with carry",
         "unsigned long vu(unsigned long v) { return v; }\n"
         "int main(void) {\n"
         "  if (vu(215UL) + vu(42531UL) != 42746UL) return 1;\n"
         "  if (vu(0xffffUL) + vu(1UL) != 0x10000UL) return 2;\n"
         "  return 0;\n}\n"},
        {"a long divided in memory keeps X:D: the next division reuses the divisor still in B",
         "unsigned char g1; long g4, g5;\n"
         "unsigned char v8(unsigned char v) { return v; }\n"
         "int main(void) {\n"
         "  g1 = v8(64); g4 = 100000; g5 = 6400;\n"
         "  g4 /= g1; g5 /= g1;\n"
         "  if (g4 != 1562 || g5 != 100) return 1;\n"
         "  g4 %= g1; g5 %= g1;\n"
         "  if (g4 != 26 || g5 != 36) return 2;\n"
         "  return 0;\n}\n"},
    };
    for (const Case& c : cases) {
        // Each program runs with and without the optimiser and must give the same status, so a
        // failure in one of the two runs tells which stage to look at.
        for (bool optimise : {false, true}) {
            ScratchDir dir;
            std::string log;
            int status = cg_test::compile_link_run(dir, c.source, optimise, true, &log);
            // The log of the tools and the run is printed here because a failed build also ends up
            // as a bad status, and the number alone would not tell it from a failed check.
            EXPECT_EQ(status, 0) << c.what << (optimise ? " (optimised)" : "") << "\n" << log;
        }
    }
}

}  // namespace
