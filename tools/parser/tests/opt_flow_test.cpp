// Flow analysis of locals: "used before set" warnings, stores whose value is
// never read, calls in return position and locals sharing storage. Warnings
// and the written trees are checked through vpm12 and the strict reader; the
// analysis' own record of each function is read in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/parser/flow_analysis.h"
#include "tools/parser/parser_main.h"
#include "tools/parser/testing/ir_reader.h"

using parser_test::run_vpm12;
using parser_test::ScratchDir;

namespace {

const char* kFlowPrelude = "int f(void); void g(void); void h(int); int *p; int n;\n";

using Output = parser_test::DumpOutput;

Output compile_flow(const std::string& source, std::vector<std::string> options = {}) {
    return parser_test::compile_and_dump(std::string(kFlowPrelude) + source, options);
}

// Compiles in this process and gives the analysis record of every function.
std::vector<FlowSummary> analyse(const std::string& source, std::vector<std::string> options = {}) {
    ScratchDir dir;
    dir.write("t.c", std::string(kFlowPrelude) + source);
    std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    reset_parser();
    std::vector<std::string> args = {"vpm12", "-o", "t.i", "+e", "errors"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("t.c");
    int status = parser_main(args);
    std::vector<FlowSummary> result = flow_summaries();
    reset_parser();
    std::filesystem::current_path(saved);
    EXPECT_EQ(status, 0) << source;
    return result;
}

bool warns_used_before_set(const std::string& messages, const std::string& name) {
    return messages.find(name + " used before set") != std::string::npos;
}

TEST(FlowAnalysis, UsedBeforeSet) {
    struct Case {
        const char* body;
        bool warns;
    };
    const Case cases[] = {
        {"int x; if (c) x = 1; return x;", true},
        {"int x; if (c) x = 1; else x = 2; return x;", false},
        {"int x; while (c) { x = 1; c = f(); } return x;", true},
        {"int x; do { x = f(); } while (x); return x;", false},
        {"int x; for (x = 0; x < c; x++) h(x); return x;", false},
        // The jumps are followed: x is set before the read is reached.
        {"int x; goto L; M: return x; L: x = 1; goto M;", false},
        {"int x; switch (c) { case 1: x = 1; break; case 2: x = 2; break; } return x;", true},
        {"int x; switch (c) { case 1: x = 1; break; default: x = 2; } return x;", false},
        {"int x; if ((x = f()) || c) return x; return 0;", false},
        {"int x; x = c ? 1 : f(); return x;", false},
        {"int x; return c ? x : 0;", true},
    };
    for (const Case& c : cases) {
        Output o = compile_flow(std::string("int t(int c) {\n") + c.body + "\n}\n", {"-w7"});
        EXPECT_EQ(o.status, 0) << c.body << o.messages;
        EXPECT_EQ(warns_used_before_set(o.messages, "x"), c.warns) << c.body << "\n" << o.messages;
        EXPECT_TRUE(o.read_ok) << c.body;
    }
    // Only with warnings asked for, and at the declaration.
    Output quiet = compile_flow("int t(int c) {\nint x; if (c) x = 1; return x;\n}\n");
    EXPECT_FALSE(warns_used_before_set(quiet.messages, "x"));
    Output at = compile_flow("int t(int c) {\n  int x;\n  if (c) x = 1;\n  return x;\n}\n", {"-w7"});
    EXPECT_NE(at.messages.find("t.c:3("), std::string::npos) << at.messages;
    // No analysis under -ns.
    Output off = compile_flow("int t(int c) {\nint x; if (c) x = 1; return x;\n}\n", {"-w7", "-ns"});
    EXPECT_FALSE(warns_used_before_set(off.messages, "x"));
}

TEST(FlowAnalysis, DeadStoresBecomeEvaluations) {
    struct Case {
        const char* body;
        int dead;  // stores dropped
    };
    const Case cases[] = {
        {"int t; t = f(); t = 2; return t;", 1},
        // The path on which p is null still reads the first store.
        {"int c; c = 0; if (p && (c = *p)) g(); return c;", 0},
        {"int c; c = 0; if (p || (c = *p)) g(); return c;", 0},
        {"int t; t = f(); if (n) t = 2; return t;", 0},
        // Read again on the next round of the loop.
        {"int t; t = 0; while (n) { h(t); t = f(); } return 0;", 0},
        {"int t; t = 0; while (n) { t = f(); } return 0;", 2},
        {"int t; t = f(); goto L; L: return t;", 0},
        {"int t; t = f(); switch (n) { case 1: return t; } return 0;", 0},
        {"int t; for (t = 0; t < 4; t++) g(); return 0;", 0},
    };
    for (const Case& c : cases) {
        std::vector<FlowSummary> s = analyse(std::string("int t(void) {\n") + c.body + "\n}\n");
        ASSERT_EQ(s.size(), 1u) << c.body;
        EXPECT_FALSE(s[0].skipped) << c.body;
        EXPECT_EQ(s[0].dead_stores, c.dead) << c.body;
    }
    // The call stays, the store goes; the value still reaches the return.
    Output o = compile_flow("int t(void) {\nint t; t = f(); t = 2; return t;\n}\n");
    EXPECT_TRUE(o.read_ok);
    EXPECT_NE(o.dump.find("150 EXPRESSION (105 3 (0 3/s0800 name(0 84 \"f\")"), std::string::npos) << o.dump;
    // Nothing is removed when assembly text may read the locals.
    for (const char* text : {"#asm\n nop\n#endasm\n", "_asm(\"nop\");\n"}) {
        std::vector<FlowSummary> a =
            analyse(std::string("int t(void) {\nint t; t = f();\n") + text + "t = 2; return t;\n}\n");
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].dead_stores, 0) << text;
        EXPECT_TRUE(a[0].shared.empty());
    }
}

TEST(FlowAnalysis, CallsInReturnPosition) {
    struct Case {
        const char* function;
        int marked;
    };
    const Case cases[] = {
        {"void t(void) { g(); return; }", 1},
        {"void t(void) { g(); }", 1},
        {"void t(void) { int x; x = f(); return; }", 0},
        {"int t(void) { return f(); }", 1},
        {"void t(void) { g(); h(1); }", 1},
        {"void t(int c) { if (c) { g(); return; } h(c); }", 2},
    };
    for (const Case& c : cases) {
        std::vector<FlowSummary> s = analyse(c.function);
        ASSERT_EQ(s.size(), 1u) << c.function;
        EXPECT_EQ(s[0].return_calls, c.marked) << c.function;
    }
}

TEST(FlowAnalysis, DisjointLocalsShareStorage) {
    struct Case {
        const char* body;
        std::vector<std::pair<std::string, std::string>> shared;
    };
    const Case cases[] = {
        {"int a, b; a = f(); h(a); b = f(); h(b);", {{"b", "a"}}},
        {"int a, b; a = f(); b = f(); h(a); h(b);", {}},
        // A char and an int never share.
        {"char a; int b; a = f(); h(a); b = f(); h(b);", {}},
        // Inside a loop a value read on the next round stays apart.
        {"int a, b; a = f(); while (n) { h(a); b = f(); h(b); a = f(); }", {{"b", "a"}}},
        {"int a, b; b = f(); while (n) { h(a); a = f(); h(b); }", {}},
        // The outer local represents the inner one.
        {"int a; a = f(); h(a); { int b; b = f(); h(b); }", {{"b", "a"}}},
        {"int a; a = f(); { int b; b = f(); h(b); } h(a);", {}},
        // A local that may join either of two groups joins the newer one.
        {"int a, b, c; a = f(); b = f(); h(a); h(b); c = f(); h(c);", {{"c", "b"}}},
        {"int a, b, c, d; a = f(); b = f(); h(a); h(b); c = f(); d = f(); h(c); h(d);",
         {{"d", "a"}, {"c", "b"}}},
        // The operands of an expression may run in either order: a store in
        // one stays apart from a local last read in the other; the store
        // that ends the expression comes after all of them.
        {"int a, b; a = f(); n = (a && n) + (b = f()); h(b);", {}},
        {"int a, b; a = f(); n = (a ? n : 1) + (b = f(), b); h(b);", {}},
        {"int a, b; a = f(); b = (a && n) + f(); h(b);", {{"b", "a"}}},
        {"int a, b; a = f(); if (b = (a && n)) h(b);", {{"b", "a"}}},
    };
    for (const Case& c : cases) {
        std::vector<FlowSummary> s = analyse(std::string("void t(void) {\n") + c.body + "\n}\n");
        ASSERT_EQ(s.size(), 1u) << c.body;
        EXPECT_EQ(s[0].shared, c.shared) << c.body;
    }
    // The sharer is written at its representative's place in the frame.
    Output o = compile_flow("void t(void) {\nint a, b; a = f(); h(a); b = f(); h(b);\n}\n");
    EXPECT_TRUE(o.read_ok);
    EXPECT_NE(o.dump.find("129 FRAME -2"), std::string::npos) << o.dump;
    Output apart = compile_flow("void t(void) {\nint a, b; a = f(); h(a); b = f(); h(b);\n}\n", {"-ns"});
    EXPECT_NE(apart.dump.find("129 FRAME -4"), std::string::npos) << apart.dump;
}

TEST(FlowAnalysis, AtMostThirtyTwoLocalsByUseCount) {
    // 32 locals used twice each, then w, used `extra` times.
    auto source = [](int extra) {
        std::string decl, uses;
        for (int i = 0; i < 32; ++i) {
            std::string v = "v" + std::to_string(i);
            decl += "int " + v + ";\n";
            uses += v + " = f(); h(" + v + ");\n";
        }
        decl += "int w;\n";
        uses += "w = f();";
        for (int i = 1; i < extra; ++i) uses += " h(w);";
        return "void t(void) {\n" + decl + uses + "\n}\n";
    };
    auto has = [](const FlowSummary& s, const char* name) {
        return std::count(s.tracked.begin(), s.tracked.end(), name) != 0;
    };
    // Used more often, w takes the place of the first local with the
    // smallest count.
    std::vector<FlowSummary> more = analyse(source(3));
    ASSERT_EQ(more.size(), 1u);
    ASSERT_EQ(more[0].tracked.size(), 32u);
    EXPECT_EQ(more[0].tracked.front(), "w");
    EXPECT_FALSE(has(more[0], "v0"));
    EXPECT_TRUE(has(more[0], "v1"));
    // Used as often, w is left out.
    std::vector<FlowSummary> equal = analyse(source(2));
    ASSERT_EQ(equal.size(), 1u);
    ASSERT_EQ(equal[0].tracked.size(), 32u);
    EXPECT_FALSE(has(equal[0], "w"));
    EXPECT_TRUE(has(equal[0], "v0"));
}

TEST(FlowAnalysis, ExpandedInlineBodiesTakePart) {
    // Both expansions bring a label of their own; the jumps to them are
    // followed, and a local read after them is still seen unset.
    const char* source =
        "@inline void bump(int x) { if (x) goto out; n += x; out: ; }\n"
        "int t(int c) { int v; if (c) v = 1; bump(c); bump(v); return v; }\n";
    std::vector<FlowSummary> s = analyse(source);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_FALSE(s[0].skipped);
    Output o = compile_flow(source, {"-w7"});
    EXPECT_TRUE(warns_used_before_set(o.messages, "v")) << o.messages;
    EXPECT_TRUE(o.read_ok);
}

}  // namespace
