// Divisions and remainders by a constant zero inside function bodies: each is
// an error at the zero's position, and no output file is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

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
