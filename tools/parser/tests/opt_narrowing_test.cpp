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
        ScratchDir dir;
        dir.write("t.c", std::string("int x;\nint f(void) {\n") + c.body + "\nreturn 1; }\n");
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

}  // namespace
