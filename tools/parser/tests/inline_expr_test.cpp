// Inline calls inside expressions, seen through the intermediate file: every
// call is replaced by its expansion wherever it stands, calls that run only on
// some paths become if statements, arguments are bound or substituted, and
// inline definitions that cannot be expanded are reported.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const char* kExprFunctions =
    "int x, y, v, out; void g(int, int);\n"
    "inline int sq(int a) { return a * a; }\n"
    "inline int add(int a, int b) { return a + b; }\n"
    "inline int dec(int a) { a -= 1; return a; }\n"
    "inline int times_v(int k) { return v * k; }\n"
    "inline int scan(int n) { int i; for (i = 0; i < n; i++) if (i == y) goto out; return -1; out: return i; }\n";

using Output = parser_test::DumpOutput;

Output compile_source(const std::string& source, std::vector<std::string> options = {}) {
    options.insert(options.begin(), "-c99");
    return parser_test::compile_and_dump(source, options);
}

// `body` inside int f(int c) after the inline functions above.
Output compile_expr(const std::string& body, std::vector<std::string> options = {}) {
    return compile_source(std::string(kExprFunctions) + "int f(int c) {\n" + body + "\nreturn 0;\n}\n", options);
}

std::string frame_of(const std::string& dump) {
    size_t at = dump.find("129 FRAME ");
    return at == std::string::npos ? "" : dump.substr(at, dump.find('\n', at) - at);
}

TEST(InlineExpressions, CallsExpandWhereverTheyStand) {
    const char* bodies[] = {
        "if (sq(x) > 3) y = 1;",
        "if (x == 1 && sq(y) == 4) y = 1; else y = 2;",
        "while (sq(x) < 50) x++;",
        "do x++; while (add(x, 1) < 9);",
        "for (x = sq(2); x < sq(3); x += sq(1)) y++;",
        "switch (sq(x)) { case 4: y = 1; break; case 9: y = 2; }",
        "switch (sq(x)) { case 4: y = 1; }",
        "g(sq(x), add(x, y));",
        "y = x && sq(y);",
        "y = x || sq(y);",
        "y = x ? sq(y) : add(x, 1);",
        "y = (x ? sq(y) : 2) + (c ? 1 : sq(c));",
        "y = sq(x) + sq(y);",
        "y = sq(sq(x));",
        "y = (x = 2, sq(x));",
        "y = scan(3) * 10 + scan(4);",
        "if (c) return sq(x) + add(y, 1);",
        "{ int r = sq(x), s = add(r, 1); y = s; }",
    };
    for (const char* body : bodies) {
        Output o = compile_expr(body);
        ASSERT_EQ(o.status, 0) << body << "\n" << o.messages;
        ASSERT_TRUE(o.read_ok) << body;
        for (const char* callee : {"\"sq\"", "\"add\"", "\"scan\""})
            EXPECT_FALSE(o.has(std::string("name(0 84 ") + callee)) << body << "\n" << o.dump;
        EXPECT_EQ(o.dump.find("134 FUNCTION"), o.dump.rfind("134 FUNCTION")) << body;
    }
}

// x = c ? g(1) : 2: an if statement assigns a temporary on each path, and x
// receives the temporary. The right side of && likewise runs under a branch.
TEST(InlineExpressions, ConditionalCallsRunUnderABranch) {
    Output o = compile_expr("x = c ? add(y, 1) : 2;");
    ASSERT_EQ(o.status, 0) << o.messages;
    size_t branch = o.dump.find(" BRANCH_");
    size_t sum = o.dump.find("(222 3 ");
    size_t constant = o.dump.find("(0 3 name(0) 2 c0 v))");
    size_t store = o.dump.find("150 EXPRESSION (136 3 (0 3 name(0 81 \"x\") 0 c0 m) (0 3 name(0) -");
    ASSERT_NE(branch, std::string::npos) << o.dump;
    ASSERT_NE(store, std::string::npos) << o.dump;
    EXPECT_LT(branch, sum) << o.dump;
    EXPECT_LT(branch, constant) << o.dump;
    EXPECT_LT(sum, store) << o.dump;
    EXPECT_LT(constant, store) << o.dump;

    Output a = compile_expr("y = x && sq(y);");
    ASSERT_EQ(a.status, 0) << a.messages;
    size_t test = a.dump.find(" BRANCH_EQ L");
    size_t square = a.dump.find("(226 3 ");
    ASSERT_NE(test, std::string::npos) << a.dump;
    EXPECT_LT(test, square) << a.dump;
}

// A parameter the body never assigns reads a constant argument itself (the
// body folds with it); one the body assigns is a local assigned from the
// argument; under -nc every argument is assigned.
TEST(InlineExpressions, ArgumentsAreSubstitutedOrAssigned) {
    Output folded = compile_expr("y = sq(3);");
    ASSERT_EQ(folded.status, 0) << folded.messages;
    EXPECT_TRUE(folded.has("(136 3 (0 3 name(0 81 \"y\") 0 c0 m) (0 3 name(0) 9 c0 v))")) << folded.dump;

    Output assigned = compile_expr("y = dec(x);");
    ASSERT_EQ(assigned.status, 0) << assigned.messages;
    EXPECT_TRUE(assigned.has("c32 m) (0 3 name(0 81 \"x\") 0 c0 m))")) << assigned.dump;

    Output kept = compile_expr("y = sq(3);", {"-nc"});
    ASSERT_EQ(kept.status, 0) << kept.messages;
    EXPECT_TRUE(kept.has("c32 m) (0 3 name(0) 3 c0 v))")) << kept.dump;
    EXPECT_FALSE(kept.has("(0 3 name(0) 9 c0 v)")) << kept.dump;
}

// A global argument of a parameter the body uses once, never assigns and
// whose address it never takes is read where the body uses it, when
// nothing the body does before may change it (no store but into its own
// locals, no call) and no other argument has an effect; otherwise it is
// assigned to the parameter first.
TEST(InlineExpressions, GlobalArgumentsUsedOnceAreReadWhereTheBodyUsesThem) {
    const char* kMore =
        "volatile int vol;\n"
        "inline int after_store(int a) { out = 1; return a; }\n"
        "inline int after_call(int a) { g(1, 2); return a; }\n"
        "inline int in_branch(int a) { int r = 0; if (v) return a; r = v; return r; }\n";
    struct Case {
        const char* body;
        bool read_at_use;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"y = add(x, 1);", true, {}},
        {"y = in_branch(x);", true, {}},
        {"y = sq(x);", false, {}},             // used twice
        {"y = dec(x);", false, {}},            // assigned in the body
        {"y = after_store(x);", false, {}},    // a store before the use
        {"y = after_call(x);", false, {}},     // a call before the use
        {"y = add(x, v++);", false, {}},       // another argument with an effect
        {"y = add(x, 1);", false, {"-nc"}},    // no substitution at all
    };
    for (const Case& c : cases) {
        Output o = compile_source(std::string(kExprFunctions) + kMore + "int f(int c) {\n" + c.body +
                                      "\nreturn 0;\n}\n",
                                  c.options);
        ASSERT_EQ(o.status, 0) << c.body << "\n" << o.messages;
        // Bound: a local of the frame is assigned the global.
        EXPECT_EQ(!o.has("c32 m) (0 3 name(0 81 \"x\") 0 c0 m))"), c.read_at_use) << c.body << "\n" << o.dump;
    }
    Output vol = compile_source(std::string(kExprFunctions) + kMore + "int f(void) { y = sq(2) + add(vol, 1); return 0; }\n");
    ASSERT_EQ(vol.status, 0) << vol.messages;
    EXPECT_TRUE(vol.has("c32 m) (0 3/s4000 name(0 81 \"vol\") 0 c0 m))")) << vol.dump;
}

// A branch of ?: whose value is a structure: the call expands into an if
// that copies either operand into a temporary of the structure's type.
TEST(InlineExpressions, ConditionalStructureValuesGoThroughATemporary) {
    Output o = compile_source(
        "struct pair { int a; long b; } s, t;\n"
        "inline struct pair make(int a) { struct pair p; p.a = a; p.b = 2; return p; }\n"
        "int f(int c) { s = c ? make(1) : t; t = c ? s : make(3); return s.a; }\n");
    ASSERT_EQ(o.status, 0) << o.messages;
    EXPECT_FALSE(o.has("name(0 84 \"make\")")) << o.dump;
    EXPECT_TRUE(o.has(" BRANCH_")) << o.dump;
}

// Two calls in one statement need two temporaries; the next statement
// reuses them instead of making new ones.
TEST(InlineExpressions, TemporariesAreReusedByTheNextStatement) {
    Output one = compile_expr("y = sq(x) + sq(y);", {"-ns"});
    Output two = compile_expr("y = sq(x) + sq(y); x = sq(y) - sq(x);", {"-ns"});
    ASSERT_EQ(one.status, 0) << one.messages;
    ASSERT_EQ(two.status, 0) << two.messages;
    EXPECT_NE(frame_of(one.dump), "") << one.dump;
    EXPECT_EQ(frame_of(one.dump), frame_of(two.dump)) << two.dump;
}

// A body with a label expanded twice in one statement: its labels are distinct.
TEST(InlineExpressions, LabelsOfTwoExpansionsInOneStatementAreDistinct) {
    Output o = compile_expr("x = scan(3) + scan(4);");
    ASSERT_EQ(o.status, 0) << o.messages;
    std::vector<std::string> labels = parser_test::defined_labels(o.dump);
    EXPECT_GE(labels.size(), 4u) << o.dump;
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size()) << o.dump;
}

// The body of an initialiser's call runs before the later initialisers: a
// value they store is not known inside it.
TEST(InlineExpressions, KnownValuesOfTheStatementDoNotReachTheBody) {
    Output o = compile_expr("v = 1; { int r = times_v(2), s = (v = 5); out = r + s; }");
    ASSERT_EQ(o.status, 0) << o.messages;
    EXPECT_FALSE(o.has("(0 3 name(0) 10 c0 v)")) << o.dump;
    EXPECT_TRUE(o.has("(0 3 name(0 81 \"v\") 0 c0 m)")) << o.dump;
}

// An inline function without parameters is also written: the inline calls
// of its body are expanded there too, since the callee is never written.
TEST(InlineExpressions, AWrittenInlineFunctionExpandsItsOwnCalls) {
    Output o = compile_source(std::string(kExprFunctions) +
                              "inline int get(void) { return add(x, 1); }\nint f(void) { return get() + get(); }\n");
    ASSERT_EQ(o.status, 0) << o.messages;
    EXPECT_TRUE(o.has("134 FUNCTION name(0 84 \"get\")")) << o.dump;
    EXPECT_FALSE(o.has("name(0 84 \"add\")")) << o.dump;
    EXPECT_FALSE(o.has("(105 3 (0 3/s0a00 name(0 84 \"get\")")) << o.dump;
}

TEST(InlineExpressions, DefinitionsThatCannotBeExpandedAreReported) {
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"inline int g(int a); int h(void) { return g(1); }\ninline int g(int a) { return a; }\n",
         "usage conflict for inline function g"},
        {"inline int g() { return 1; }\n", "missing prototype for inline function g"},
        {"inline int g(a) int a; { return a; }\n", "missing prototype for inline function g"},
        {"inline int g(int a, ...) { return a; }\n", "invalid prototype for inline function g"},
        {"inline int g(int a) { return a ? g(a - 1) : 0; }\n", "invalid recursive inline function"},
    };
    for (const Case& c : cases) {
        Output o = compile_source(c.source);
        EXPECT_EQ(o.status, 1) << c.source;
        EXPECT_NE(o.messages.find(c.message), std::string::npos) << c.source << "\n" << o.messages;
    }
}

}  // namespace
