// Known values and const replacement, seen in the intermediate file: which
// reads become constants, and which must stay reads because the value may
// have changed on some path.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/parser/testing/ir_reader.h"

using parser_test::run_vpm12;
using parser_test::ScratchDir;

namespace {

const char* kPropagationPrelude =
    "void g(void); int a; int q[3]; int gl; volatile int vn;\n"
    "static const int t[3] = {1, 2};\nconst char s[] = \"ab\";\nconst int k = 7;\n"
    "struct P { int x, y; } sp, sq;\n";

using Output = parser_test::DumpOutput;

Output compile_propagation(const std::string& body, std::vector<std::string> options = {}) {
    return parser_test::compile_and_dump(
        std::string(kPropagationPrelude) + "void f(int c, int *p, int i) {\nint n, m;\n" + body + "\n}\n", options);
}

constexpr int kRead = -99999;  // the last "a = ..." keeps a read

struct Case {
    const char* body;
    int value;  // the constant the last "a = ..." stores, or kRead
    std::vector<std::string> options = {};
};

// The last line that assigns a.
std::string last_assignment_of_a(const std::string& dump) {
    size_t at = dump.rfind("(136 3 (0 3 name(0 81 \"a\") 0 c0 m)");
    if (at == std::string::npos) return "";
    size_t end = dump.find('\n', at);
    return dump.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

void check(const Case& c) {
    Output o = compile_propagation(c.body, c.options);
    ASSERT_EQ(o.status, 0) << c.body << o.messages;
    EXPECT_TRUE(o.read_ok) << c.body;
    std::string line = last_assignment_of_a(o.dump);
    if (c.value == kRead) {
        static const std::regex constant(R"(\(136 \d+ \(0 \d+ name\(0 81 "a"\) 0 c0 m\) \(0 \d+ name\(0\) -?\d+ c0 v\)\))");
        ASSERT_FALSE(line.empty()) << c.body << "\n" << o.dump;
        EXPECT_FALSE(std::regex_match(line, constant)) << c.body << "\n" << line;
    } else {
        std::regex wanted(R"(\(136 3 \(0 3 name\(0 81 "a"\) 0 c0 m\) \(0 \d+ name\(0\) )" +
                          std::to_string(c.value) + R"( c0 v\)\))");
        EXPECT_TRUE(std::regex_match(line, wanted)) << c.body << "\n" << line;
    }
}

TEST(KnownValues, StoredConstantsReplaceLaterReads) {
    const Case cases[] = {
        {"n = 4; a = n * 2;", 8},
        {"n = 4; m = n + 1; a = m;", 5},
        {"n = m = 3; a = n;", 3},
        {"n = 4; n += 3; a = n;", 7},
        {"n = 20; n /= 3; a = n;", 6},
        {"n = -8; n >>= 1; a = n;", -4},
        // A compound assignment computes in the common type of its operands.
        {"n = -5; n /= 2u; a = n;", 32765},
        {"{ unsigned w = 7; w /= -1L; a = w; }", 65529},
        {"{ unsigned w = 65535u; w /= -1; a = w; }", 1},
        {"{ unsigned char b = 200; b /= -1; a = b; }", 56},
        {"gl = 4; a = gl;", 4},
        {"q[1] = 5; a = q[1];", 5},
        // Member access reaches the structure through its address without taking it.
        {"sp.x = 1; a = sp.x;", 1},
        {"n = 1; if (c) ; a = n;", 1},
        {"n = 1; if (1) n = 2; a = n;", 2},
        {"n = 1; if (0) n = 2; a = n;", 1},
        {"n = 70000; a = n;", 70000 - 65536},
        {"n = 4; a = sizeof(n = 5) + n;", 6},
    };
    for (const Case& c : cases) check(c);
}

TEST(KnownValues, ValuesThatMayHaveChangedAreReadAgain) {
    const Case cases[] = {
        {"n = 4; g(); a = n;", kRead},
        {"n = 4; L: a = n; goto L;", kRead},
        {"n = 4; c && (n = 5); a = n;", kRead},
        {"n = 4; m = 2; c ? (n = 1) : 0; a = m;", kRead},
        {"n = 4; n++; a = n;", kRead},
        {"n = 4; p = &n; a = n;", kRead},
        // Once its address is taken n is not followed, even after a new store.
        {"p = &n; n = 4; a = n;", kRead},
        {"n = 1; if (c) n = 2; a = n;", kRead},
        {"n = 1; if (c) n = 2; else n = 2; a = n;", kRead},
        // Paths that leave or repeat a loop carry other values.
        {"n = 1; while (c) { n = 2; c = 0; } a = n;", kRead},
        {"n = 1; for (; c; c = 0) n = 2; a = n;", kRead},
        {"n = 1; do { a = n; n = 2; } while (c);", kRead},
        {"do { n = 1; if (c) continue; n = 2; a = n; } while (c); a = n;", kRead},
        {"n = 1; switch (c) { case 1: n = 2; } a = n;", kRead},
        // A store through a pointer may reach any object.
        {"n = 1; *p = 2; a = n;", kRead},
        {"gl = 1; p[i] = 2; a = gl;", kRead},
        {"q[1] = 5; q[i] = 6; a = q[1];", kRead},
        {"sp.x = 1; sp = sq; a = sp.x;", kRead},
        {"vn = 4; a = vn;", kRead},
    };
    for (const Case& c : cases) check(c);
}

TEST(KnownValues, ConstObjectsServeTheirInitialisers) {
    const Case cases[] = {
        {"a = t[1];", 2},
        {"a = t[2];", 0},
        {"a = s[1];", 'b'},
        {"a = s[2];", 0},
        {"a = \"abc\"[1];", 'b'},
        {"a = k * 2;", 14},
        // Inside sizeof the element keeps its own type: a char, not an int constant.
        {"a = sizeof(s[1]);", 1},
        {"a = sizeof(\"abc\"[1]);", 1},
        {"a = sizeof(t[1] + k);", 2},
        // Under -cp only the propagation of stores stops.
        {"a = k;", 7, {"-cp"}},
        {"n = 4; a = n;", kRead, {"-cp"}},
        // Under -nc const objects are read from memory too.
        {"a = k;", kRead, {"-nc"}},
        {"a = t[1];", kRead, {"-nc"}},
        {"n = 4; a = n;", kRead, {"-nc"}},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace
