// Divisions and remainders by a constant zero inside function bodies: each is
// an error at the zero's position, and no output file is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "tools/parser/testing/ir_reader.h"

using parser_test::run_vpm12;
using parser_test::ScratchDir;

namespace {

struct ZeroCase {
    const char* body;
    std::vector<std::string> messages;  // every message expected, in order
};

// Compiles `source`: it must fail with no intermediate file and give the
// case's messages in order. Returns everything the parser wrote.
std::string expect_rejected(const std::string& source, const ZeroCase& c) {
    ScratchDir dir;
    dir.write("t.c", source);
    parser_test::RunResult r = run_vpm12(dir, {"-o", "t.i", "t.c"});
    std::string all = r.out + r.err;
    EXPECT_EQ(r.status, 1) << c.body << "\n" << all;
    EXPECT_FALSE(dir.exists("t.i")) << c.body;
    size_t from = 0;
    for (const std::string& m : c.messages) {
        size_t at = all.find(m, from);
        EXPECT_NE(at, std::string::npos) << c.body << ": " << m << "\n" << all;
        if (at != std::string::npos) from = at + m.size();
    }
    return all;
}

TEST(DeferredDiagnostics, ZeroDivisorsInBodiesAreErrors) {
    const ZeroCase cases[] = {
        {"x = 10 / 0;", {"t.c:3(9) zero divide"}},
        {"x %= 0;", {"t.c:3(5) zero modulus"}},
        {"x = x % 0; x /= 0;", {"t.c:3(8) zero modulus", "t.c:3(16) zero divide"}},
        {"if (x) return x / 0; return 0;", {"t.c:3(18) zero divide"}},
        {"int i; for (i = 0; i < 4 / 0; i++) x++; return x;", {"t.c:3(27) zero divide"}},
        {"while (x) { switch (x % 0) { case 1: x--; } }", {"t.c:3(24) zero modulus"}},
    };
    for (const ZeroCase& c : cases) {
        expect_rejected(std::string("int x;\nint f(void) {\n") + c.body + "\nreturn 1; }\n", c);
    }
}

// An error does not stop the walk of the later functions: their zero
// divisors and their inline calls that cannot be expanded (here one nested
// deeper than expansions go) are still reported, and inline calls that can
// be are expanded as without the error.
TEST(DeferredDiagnostics, LaterFunctionsAreWalkedAfterAnError) {
    std::string chain = "inline int d0(int v) { return v + 1; }";
    for (int i = 1; i < 18; ++i)
        chain += " inline int d" + std::to_string(i) + "(int v) { return d" + std::to_string(i - 1) + "(v) + 1; }";
    const std::string source =
        "struct P { int a, b; };\n" + chain + "\n" +
        "inline int sq(int v) { return v * v; }\n"
        "struct P q; int a;\n"
        "int e(void) { return a +; }\n"
        "void f(int c) { q.a = c ? d17(1) : 2; }\n"
        "int g(void) { return sq(a) / 0; }\n"
        "int h(void) { int x = sq(3); x %= 0; return x; }\n";
    ScratchDir dir;
    dir.write("t.c", source);
    parser_test::RunResult r = run_vpm12(dir, {"-c99", "-o", "t.i", "t.c"});
    std::string all = r.out + r.err;
    EXPECT_EQ(r.status, 1);
    const char* expected[] = {"t.c:5(23) missing expression", "t.c:6(38) invalid inline function usage",
                              "t.c:7(29) zero divide", "t.c:8(34) zero modulus"};
    size_t from = 0;
    for (const char* m : expected) {
        size_t at = all.find(m, from);
        EXPECT_NE(at, std::string::npos) << m << "\n" << all;
        if (at != std::string::npos) from = at;
    }
    size_t lines = 0;
    for (char ch : all) lines += ch == '\n';
    EXPECT_EQ(lines, std::size(expected)) << all;
}

// Outside function bodies the same zeros are reported: in file-level and
// static initialisers, array sizes, bit-field widths, enumeration values, case
// labels and #if; a value computed at run time is reported once.
TEST(DeferredDiagnostics, ZeroDivisorsOutsideBodiesAreErrors) {
    const ZeroCase cases[] = {
        {"int x = 10 / 0;", {"t.c:1(13) zero divide"}},
        {"int x = 10 / 0, y = 1 % 0;", {"t.c:1(13) zero divide", "t.c:1(24) zero modulus"}},
        {"long v = 9L / 0 + 1;", {"t.c:1(16) zero divide", "invalid initializer expression"}},
        {"char *p = (char *)0 + 4 / 0;", {"t.c:1(26) zero divide"}},
        {"int a[4 / 0];", {"t.c:1(10) zero divide"}},
        {"enum { A = 7 % 0 };", {"t.c:1(15) zero modulus"}},
        {"struct S { int b : 4 / 0; };", {"t.c:1(23) zero divide"}},
        {"#if 1 / 0\n#endif", {"t.c:1(8) zero divide"}},
        {"void f(void) { static int z = 3 / 0; }", {"t.c:1(34) zero divide"}},
        {"void f(int k) { switch (k) { case 2 / 0: break; } }", {"t.c:1(38) zero divide"}},
        {"void f(int k) { int a[2] = {k / 0, 1}; }", {"t.c:1(32) zero divide"}},
    };
    for (const ZeroCase& c : cases) {
        std::string all = expect_rejected(std::string(c.body) + "\n", c);
        size_t zeros = 0;
        for (size_t at = all.find(" zero "); at != std::string::npos; at = all.find(" zero ", at + 1)) ++zeros;
        size_t expected_zeros = 0;
        for (const std::string& m : c.messages) expected_zeros += m.find(" zero ") != std::string::npos;
        EXPECT_EQ(zeros, expected_zeros) << c.body << "\n" << all;
    }
}

TEST(DeferredDiagnostics, NonZeroAndFoldedDivisionsAreQuiet) {
    ScratchDir dir;
    dir.write("t.c", "int x;\nint f(void) { x = 10 / 2; x %= 3; return x / (x + 1); }\n");
    parser_test::RunResult r = run_vpm12(dir, {"-o", "t.i", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(dir.exists("t.i"));
}

}  // namespace

namespace {

struct StrlenCase {
    const char* declaration;
    const char* call;
    const char* expected;  // the value assigned, as the dump shows it; null: the call stays
};

TEST(DeferredDiagnostics, InlineStrlenOfALiteralIsItsLength) {
    const StrlenCase cases[] = {
        {"inline int strlen(const char *s);", "strlen(\"abc\")", "(0 3 name(0) 3 c0 v))"},
        {"inline int strlen(const char *s);", "strlen(\"a\\0b\")", "(0 3 name(0) 1 c0 v))"},
        {"inline int strlen(const char *s);", "strlen(\"abc\" + 1)", "(0 3 name(0) 2 c0 v))"},
        {"inline int strlen(const char *s);", "strlen(\"\")", "(0 3 name(0) 0 c0 v))"},
        // Not inline, or not a literal: the call stays.
        {"int strlen(const char *s);", "strlen(\"abc\")", nullptr},
        {"inline int strlen(const char *s); char *p;", "strlen(p)", nullptr},
    };
    for (const StrlenCase& c : cases) {
        ScratchDir dir;
        dir.write("t.c", std::string(c.declaration) + "\nint x;\nvoid f(void) { x = " + c.call + "; }\n");
        parser_test::RunResult r = run_vpm12(dir, {"-c99", "-o", "t.i", "t.c"});
        ASSERT_EQ(r.status, 0) << c.call << "\n" << r.out << r.err;
        std::string dump = dump_intermediate(dir.read("t.i"));
        size_t assignment = dump.find("150 EXPRESSION (136 3 (0 3 name(0 81 \"x\") 0 c0 m) ");
        ASSERT_NE(assignment, std::string::npos) << dump;
        std::string line = dump.substr(assignment, dump.find('\n', assignment) - assignment);
        if (c.expected)
            EXPECT_NE(line.find(c.expected), std::string::npos) << c.call << "\n" << line;
        else
            EXPECT_NE(line.find("\"strlen\""), std::string::npos) << c.call << "\n" << line;
    }
}

// A file-level initialiser is folded the same way: strlen of a literal is a
// constant there.
TEST(DeferredDiagnostics, InlineStrlenInitialisesFileLevelData) {
    ScratchDir dir;
    dir.write("t.c", "inline int strlen(const char *s);\nint n = strlen(\"abc\");\n"
                     "static char m = strlen(\"a\\0b\");\nint *q = &n;\n");
    parser_test::RunResult r = run_vpm12(dir, {"-c99", "-o", "t.i", "t.c"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string dump = dump_intermediate(dir.read("t.i"));
    EXPECT_NE(dump.find("131 DATA 0 name(0 81 \"n\")\n137 INTEGER 2 3\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("137 INTEGER 1 1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("192 ADDRESS_WORD name(0 81 \"n\") 0"), std::string::npos) << dump;
}

}  // namespace

namespace {

struct NarrowCase {
    const char* statement;
    const char* expected;  // a part of the statement's line in the dump
    const char* absent;    // a part that must not be there (null: none)
};

std::string statement_line(const std::string& dump, int line) {
    std::string mark = "20 LINE " + std::to_string(line) + "\n";
    size_t at = dump.find(mark);
    if (at == std::string::npos) return {};
    at += mark.size();
    return dump.substr(at, dump.find('\n', at) - at);
}

// Where only the low-order bits of a value are used, the computation is made
// in the narrow type and wider objects are read at their low-order bytes
// (the target is big-endian). Volatile objects are always read whole.
TEST(Narrowing, LowOrderBitsAreComputedAndReadNarrow) {
    const char* i_low = "(0 1 name(0 81 \"i\") 1 c0 m)";
    const NarrowCase cases[] = {
        // c = i + 1 adds in char, reading the low byte of i.
        {"c = i + 1;", "(222 1 (0 1 name(0 81 \"i\") 1 c0 m) (0 1 name(0) 1 c0 v))", nullptr},
        {"c = i * 3;", "(226 1 (0 1 name(0 81 \"i\") 1 c0 m) (0 1 name(0) 3 c0 v))", nullptr},
        {"c = -i;", i_low, nullptr},
        {"c = i ^ k;", i_low, nullptr},
        // The high byte of a 16-bit value is read directly.
        {"c = (char)(i >> 8);", "(0 1 name(0 81 \"i\") 0 c0 m)", "(160 "},
        {"uc = (unsigned char)(u >> 8);", "(0 2 name(0 81 \"u\") 0 c0 m)", "(160 "},
        // A long read for a char takes its last byte, shifted reads their byte.
        {"c = l;", "(0 1 name(0 81 \"l\") 3 c0 m)", nullptr},
        {"char d = l;", "(0 1 name(0 81 \"l\") 3 c0 m)", nullptr},
        {"c = (char)(l >> 8);", "(0 1 name(0 81 \"l\") 2 c0 m)", "(160 "},
        {"c = (char)(l >> 16);", "(0 1 name(0 81 \"l\") 1 c0 m)", "(160 "},
        {"c = (char)(l >> 24);", "(0 1 name(0 81 \"l\") 0 c0 m)", "(160 "},
        {"s = (short)(l >> 16);", "name(0 81 \"l\") 0 c0 m)", "(160 "},
        // The high half of an unsigned long keeps shifting in zeros.
        {"s = (short)(ul >> 17);", "(160 5 (0 5 name(0 81 \"ul\") 0 c0 m) (0 3 name(0) 1 c0 v))", nullptr},
        // A bit test of a long reads the one byte that holds the mask.
        {"if ((l & 0x0400) == 0) g();", "(193 2 (0 2 name(0 81 \"l\") 2 c0 m) (0 2 name(0) 4 c0 v))", nullptr},
        {"if ((l & 0x30000000) == 0x10000000) g();",
         "(193 2 (0 2 name(0 81 \"l\") 0 c0 m) (0 2 name(0) 48 c0 v)) (0 2 name(0) 16 c0 v)", nullptr},
        {"if ((l & 0x0FF0) != 0) g();", "(193 5 (0 5 name(0 81 \"l\") 2 c0 m) (0 5 name(0) 4080 c0 v))", nullptr},
        {"if ((l & 0x00FFFF00) == 0) g();", "(193 5 (0 5 name(0 81 \"l\") 1 c0 m) (0 5 name(0) 65535 c0 v))", nullptr},
        // A mask wider than two bytes, or a value outside the mask, changes nothing.
        {"if ((l & 0x0FFFF000) == 0) g();", "(0 6 name(0 81 \"l\") 0 c0 m)", nullptr},
        {"if ((l & 0x0400) == 0x0800) g();", "(0 6 name(0 81 \"l\") 0 c0 m)", nullptr},
        // A comparison whose value is stored in a char is typed unsigned char.
        {"c = (i > 3);", "(143 2 ", nullptr},
        // A char compared with a comparison: the comparison gives a char of
        // the same signedness; beside an int it stays int.
        {"k = ((i < k) == c);", "(148 3 (149 1 (0 3 name(0 81 \"i\")", nullptr},
        {"k = (uc > (i < k));", "(149 2 (0 3 name(0 81 \"i\")", nullptr},
        {"k = ((i < k) == k);", "(148 3 (149 3 (0 3 name(0 81 \"i\")", nullptr},
        // Volatile objects are never read in part.
        {"c = vi;", "(0 3/s4000 name(0 81 \"vi\") 0 c0 m)", nullptr},
        {"c = (char)(vl >> 8);", "(0 6/s4000 name(0 81 \"vl\") 0 c0 m)", nullptr},
        {"if ((vl & 0x0400) == 0) g();", "(0 6/s4000 name(0 81 \"vl\") 0 c0 m)", nullptr},
        {"c = *pv;", "(107 3 (0 11/t4000 name(0 81 \"pv\") 0 c0 m))", nullptr},
        // A pointer of two bytes only needs the low half of a long index.
        {"c = pc[l];", "(0 3 name(0 81 \"l\") 2 c0 m)", nullptr},
        {"c = *(pc - ul);", "(0 5 name(0 81 \"ul\") 2 c0 m)", nullptr},
        {"k = pi[l * 3];", "(226 3 (0 3 name(0 81 \"l\") 2 c0 m)", nullptr},
        // A far pointer reaches further: the index stays whole, as do
        // volatile and int indices.
        {"c = fpc[l];", "(0 6 name(0 81 \"l\") 0 c0 m)", nullptr},
        {"c = pc[vl];", "(0 6/s4000 name(0 81 \"vl\") 0 c0 m)", nullptr},
        {"c = pc[i];", "(0 3 name(0 81 \"i\") 0 c0 m)", nullptr},
        // A shift works in its own type: a widening to it of a plain leaf of
        // the same signedness is dropped; a change of signedness stays.
        {"l = (long)i << 12;", "(151 6 (0 3 name(0 81 \"i\") 0 c0 m)", nullptr},
        {"ul = (unsigned long)u << 9;", "(151 8 (0 5 name(0 81 \"u\") 0 c0 m)", nullptr},
        {"l = (long)u << 4;", "(151 6 (", "(151 6 (0 5 name(0 81 \"u\")"},
        // Values used whole are left as they are.
        {"k = (i & 0xF0) + 300;", "(193 3 (0 3 name(0 81 \"i\") 0 c0 m) (0 3 name(0) 240 c0 v))", nullptr},
        {"k = l;", "name(0 81 \"l\") 0 c0 m)", nullptr},
        {"k = i / 3;", "(0 3 name(0 81 \"i\") 0 c0 m)", nullptr},
    };
    for (const NarrowCase& c : cases) {
        ScratchDir dir;
        dir.write("t.c",
                  "long l; unsigned long ul; int i, k; unsigned u; char c; unsigned char uc; short s;\n"
                  "volatile int vi; volatile long vl; volatile int *pv; void g(void); char *pc, @far *fpc; int *pi;\n"
                  "void f(void) {\n" +
                      std::string(c.statement) + "\n}\n");
        parser_test::RunResult r = run_vpm12(dir, {"-o", "t.i", "t.c"});
        ASSERT_EQ(r.status, 0) << c.statement << "\n" << r.out << r.err;
        std::string bytes = dir.read("t.i");
        IrReadResult read = read_intermediate(bytes);
        ASSERT_TRUE(read.ok) << c.statement << ": " << read.error;
        std::string line = statement_line(dump_intermediate(bytes), 4);
        EXPECT_NE(line.find(c.expected), std::string::npos) << c.statement << "\n" << line;
        if (c.absent) {
            EXPECT_EQ(line.find(c.absent), std::string::npos) << c.statement << "\n" << line;
        }
    }
}

// Bit-fields are read and written in the narrowest unit that holds them.
TEST(Narrowing, BitFieldsUseTheNarrowestUnit) {
    const NarrowCase cases[] = {
        // Fields fill a 16-bit unit from bit 0; bits 8..15 are its first
        // byte, bits 0..7 its second.
        {"k = s.lo;", "(0 13/b0:4 name(0 81 \"s\") 1 c0 m)", nullptr},
        {"k = s.hi;", "(0 13/b0:4 name(0 81 \"s\") 0 c0 m)", nullptr},
        {"s.hi = k;", "(136 13/b0:4 (0 13/b0:4 name(0 81 \"s\") 0 c0 m)", nullptr},
        // A field across the byte boundary stays in its unit.
        {"k = t.across;", "(0 4/b6:4 name(0 81 \"t\") 0 c0 m)", nullptr},
        // Through a near pointer the unit narrows the same way, the address
        // moving to the byte that holds the field; not through a pointer to
        // a volatile structure.
        {"k = ps->hi;", "(107 13/b0:4 (0 11/t0000 name(0 81 \"ps\") 0 c0 m))", nullptr},
        {"k = ps->lo;", "(107 13/b0:4 (222 11/t0000 (0 11/t0000 name(0 81 \"ps\") 0 c0 m) (0 3 name(0) 1 c0 v)))",
         nullptr},
        {"ps->lo = k;", "(136 13/b0:4 (107 13/b0:4 (222 11/t0000", nullptr},
        {"k = pl->c;", "(107 4/b4:12 (222 11/t0000 (0 11/t0000 name(0 81 \"pl\") 0 c0 m) (0 3 name(0) 1 c0 v)))",
         nullptr},
        {"k = pl->a;", "(107 13/b0:5 (222 11/t0000 (0 11/t0000 name(0 81 \"pl\") 0 c0 m) (0 3 name(0) 3 c0 v)))",
         nullptr},
        {"k = pv->hi;", "(107 4/b8:4 (0 11/t4000 name(0 81 \"pv\") 0 c0 m))", nullptr},
    };
    for (const NarrowCase& c : cases) {
        ScratchDir dir;
        dir.write("t.c",
                  "struct { unsigned lo : 4; unsigned gap : 4; unsigned hi : 4; } s; int k;\n"
                  "struct { unsigned a : 6; unsigned across : 4; } t; struct S { unsigned lo : 4, gap : 4, hi : 4; } *ps;"
                  " struct L { unsigned long a : 5, b : 7, c : 12; } *pl; volatile struct S *pv;\nvoid f(void) {\n" +
                      std::string(c.statement) + "\n}\n");
        parser_test::RunResult r = run_vpm12(dir, {"-o", "t.i", "t.c"});
        ASSERT_EQ(r.status, 0) << c.statement << "\n" << r.out << r.err;
        std::string bytes = dir.read("t.i");
        ASSERT_TRUE(read_intermediate(bytes).ok) << c.statement;
        std::string line = statement_line(dump_intermediate(bytes), 4);
        EXPECT_NE(line.find(c.expected), std::string::npos) << c.statement << "\n" << line;
        if (c.absent) {
            EXPECT_EQ(line.find(c.absent), std::string::npos) << c.statement << "\n" << line;
        }
    }
}

}  // namespace
