// Inline expansion seen through the intermediate file: calls are replaced
// by the function's body, the function itself is not written, and a
// recursive call is an error.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/parser/testing/ir_reader.h"

using parser_test::run_vpm12;
using parser_test::ScratchDir;
using parser_test::count_of;

namespace {

const char* kInlineFunctions =
    "int x, y; void g(int);\n"
    "inline int add(int a, int b) { return a + b; }\n"
    "inline void bump(int n) { if (n > 3) return; x += n; }\n"
    "inline int twice(int v) { return add(v, v); }\n"
    "inline int scan(int n) { int i; for (i = 0; i < n; i++) if (i == y) goto out; return -1; out: return i; }\n"
    "inline int self(int n) { return n ? self(n - 1) : 0; }\n";

using Output = parser_test::DumpOutput;

Output compile_inline(const std::string& body, bool with_self = false) {
    std::string functions = kInlineFunctions;
    if (!with_self) functions.erase(functions.find("inline int self"));
    return parser_test::compile_and_dump(functions + "void f(void) {\n" + body + "\n}\n", {"-c99"});
}

struct ExpandCase {
    const char* body;
    std::vector<const char*> parts;  // parts of the dump, each expected
};

TEST(InlineExpansion, WholeStatementCallsAreReplacedByTheBody) {
    const ExpandCase cases[] = {
        // The result goes to the destination; the parameters are locals
        // assigned from the arguments.
        {"x = add(y * 3, 2);",
         {"(136 3 (0 3 name(0 81 \"x\") 0 c0 m) (222 3 (0 3 name(0) ", "(0 3 name(0 81 \"y\") 0 c0 m)"}},
        // A global argument that the body reads once, with nothing written
        // before, is read there.
        {"x = add(y, 2);",
         {"(136 3 (0 3 name(0 81 \"x\") 0 c0 m) (222 3 (0 3 name(0 81 \"y\") 0 c0 m) (0 3 name(0) 2 c0 v))"}},
        // A return without value jumps to the end of the expansion.
        {"bump(5);", {"139 GOTO L", "(142 3 (0 3 name(0 81 \"x\") 0 c0 m)"}},
        // Calls inside an expanded body are expanded too, also in a return.
        {"y = twice(x);", {"(136 3 (0 3 name(0 81 \"y\") 0 c0 m)"}},
        // An initialiser of a local expands once its declaration is read.
        {"int r = add(x, 2), q = 3; y = r + q;", {"(136 3 (0 3 name(0 81 \"y\") 0 c0 m) (222 3 "}},
        // An inline call inside an argument of another call.
        {"g(twice(3));", {"(169 2 (0 3/s0800 name(0 84 \"g\") 0 c0 m) (0 3 name(0) "}},
    };
    for (const ExpandCase& c : cases) {
        Output o = compile_inline(c.body);
        ASSERT_EQ(o.status, 0) << c.body << "\n" << o.messages;
        ASSERT_TRUE(o.read_ok) << c.body;
        // No call is left and the inline functions themselves are not written.
        EXPECT_FALSE(o.has("name(0 84 \"add\")")) << c.body << "\n" << o.dump;
        EXPECT_FALSE(o.has("FUNCTION name(0 84 \"bump\")")) << o.dump;
        EXPECT_EQ(count_of(o.dump, "134 FUNCTION"), 1u) << o.dump;
        for (const char* part : c.parts) EXPECT_TRUE(o.has(part)) << c.body << ": " << part << "\n" << o.dump;
    }
}

// A body with a goto label expands twice in one function with distinct labels.
TEST(InlineExpansion, LabelsOfEachExpansionAreDistinct) {
    Output o = compile_inline("x = scan(3); y = scan(4);");
    ASSERT_EQ(o.status, 0) << o.messages;
    ASSERT_TRUE(o.read_ok);
    std::vector<std::string> labels = parser_test::defined_labels(o.dump);
    EXPECT_GE(labels.size(), 4u) << o.dump;
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size()) << o.dump;
}

// The body names the globals it named where it was defined, even where the
// caller has locals of the same names.
TEST(InlineExpansion, CallerLocalsDoNotCaptureTheBodysNames) {
    Output o = compile_inline("int x = 5, n = 7; bump(1); g(x); g(n);");
    ASSERT_EQ(o.status, 0) << o.messages;
    ASSERT_TRUE(o.read_ok);
    EXPECT_TRUE(o.has("150 EXPRESSION (142 3 (0 3 name(0 81 \"x\") 0 c0 m)")) << o.dump;
}

TEST(InlineExpansion, RecursionIsAnErrorAndTestsExpand) {
    Output recursive = compile_inline("x = self(2);", true);
    EXPECT_EQ(recursive.status, 1);
    // At the inner call in the body (line 6), not at the outer one.
    EXPECT_NE(recursive.messages.find("t.c:6(40) invalid recursive inline function"), std::string::npos)
        << recursive.messages;
    Output in_test = compile_inline("if (add(x, 1)) y = 1;");
    EXPECT_EQ(in_test.status, 0) << in_test.messages;
    EXPECT_FALSE(in_test.has("name(0 84 \"add\")")) << in_test.dump;
    // A function without parameters is also written; its calls expand too.
    ScratchDir dir;
    dir.write("t.c", "int x;\ninline int get(void) { return x + 1; }\nint f(void) { if (get()) return get(); return 0; }\n");
    parser_test::RunResult r = run_vpm12(dir, {"-c99", "-o", "t.i", "t.c"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string dump = dump_intermediate(dir.read("t.i"));
    EXPECT_NE(dump.find("134 FUNCTION name(0 84 \"get\")"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("(105 3 (0 3/s0a00 name(0 84 \"get\")"), std::string::npos) << dump;
}

}  // namespace
