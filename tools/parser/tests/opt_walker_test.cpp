// The statement walker seen through the intermediate file: constant tests,
// loops that cannot start or always start, the while-to-for rewrite and
// switch statements without cases. Also the corpus under every pass option.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/parser/testing/ir_reader.h"

using parser_test::run_vpm12;
using parser_test::ScratchDir;
using parser_test::count_of;

namespace {

const char* kWalkerPrelude = "void g(void); void h(void); int x; int n; int k;\n";
const char* kCallG = "name(0 84 \"g\") 0 c0 m)";
const char* kCallH = "name(0 84 \"h\") 0 c0 m)";

using Output = parser_test::DumpOutput;

Output compile_walker(const std::string& body, std::vector<std::string> options = {}) {
    return parser_test::compile_and_dump(std::string(kWalkerPrelude) + "void f(void) {\n" + body + "\n}\n", options);
}

struct KeptCase {
    const char* body;
    bool g_kept;  // whether the call of g survives
    bool h_kept;  // whether the call of h survives
};

TEST(StatementWalker, ConstantTestsDropWhatNeverRuns) {
    const KeptCase cases[] = {
        {"if (0) { g(); } h();", false, true},
        {"if (1) g(); else h();", true, false},
        {"if (0) g(); else h();", false, true},
        // A labelled branch can be reached by a jump: nothing is dropped.
        {"if (0) { L: g(); } else h(); goto L;", true, true},
        {"if (1) g(); else { L: h(); } goto L;", true, true},
        {"while (0) g(); h();", false, true},
        {"int i; for (i = 5; i < 3; i++) g(); h();", false, true},
        {"unsigned char u; for (u = 200; u < 10; u++) g(); h();", false, true},
        {"for (; 0;) g(); h();", false, true},
        // A loop whose body holds a case label stays.
        {"switch (x) { case 2: while (0) { case 1: g(); } } h();", true, true},
        {"int i; switch (x) { case 2: for (i = 5; i < 3; i++) { case 1: g(); } } h();", true, true},
        // Tests that are not constant keep both branches.
        {"if (x) g(); else h();", true, true},
        {"int i; for (i = 0; i < n; i++) g(); h();", true, true},
    };
    for (const KeptCase& c : cases) {
        Output o = compile_walker(c.body);
        ASSERT_EQ(o.status, 0) << c.body << "\n" << o.messages;
        ASSERT_TRUE(o.read_ok) << c.body;
        EXPECT_EQ(o.has(kCallG), c.g_kept) << c.body << "\n" << o.dump;
        EXPECT_EQ(o.has(kCallH), c.h_kept) << c.body << "\n" << o.dump;
    }
}

TEST(StatementWalker, LoopRemovedForFalseEntryKeepsItsInitialisation) {
    Output o = compile_walker("int i; for (i = 5; i < 3; i++) g();");
    ASSERT_TRUE(o.read_ok) << o.messages;
    EXPECT_TRUE(o.has("150 EXPRESSION (136 3 (0 3 name(0) -2 c32 m) (0 3 name(0) 5 c0 v))")) << o.dump;
    EXPECT_FALSE(o.has("BRANCH")) << o.dump;
}

struct EntryCase {
    const char* body;
    bool true_on_entry;  // the loop is entered without the first test
};

TEST(StatementWalker, LoopTestsKnownTrueOnEntrySkipTheFirstTest) {
    const EntryCase cases[] = {
        {"int i; for (i = 0; i < 10; i++) h();", true},
        {"int i; for (k = 1, i = 0; i < 10; i++) h();", true},
        // 200 held in a signed char is negative, so below 10.
        {"signed char c; for (c = 200; c < 10; c++) h();", true},
        {"int i; for (i = 10; i >= 1; i--) h();", true},
        {"int i; for (i = 0; i < n; i++) h();", false},
        {"int i; for (i = k; i < 10; i++) h();", false},
        {"int i; for (; i < 10; i++) h();", false},
        // An assignment followed by a while loop becomes a for loop whose
        // initialisation is that assignment.
        {"x = 0; while (x < 3) h();", true},
        {"x = 0; while (x < n) h();", false},
        // A labelled while is not joined to the assignment before it.
        {"x = 0; L: while (x < 3) h(); goto L;", false},
    };
    for (const EntryCase& c : cases) {
        Output o = compile_walker(c.body);
        ASSERT_EQ(o.status, 0) << c.body << "\n" << o.messages;
        ASSERT_TRUE(o.read_ok) << c.body;
        EXPECT_TRUE(o.has(kCallH)) << c.body << "\n" << o.dump;
        EXPECT_EQ(!o.has(" head\n"), c.true_on_entry) << c.body << "\n" << o.dump;
    }
}

TEST(StatementWalker, SwitchWithoutCasesKeepsOnlyItsEffects) {
    Output quiet = compile_walker("switch (x) { g(); } h();");
    ASSERT_TRUE(quiet.read_ok) << quiet.messages;
    EXPECT_FALSE(quiet.has("SWITCH")) << quiet.dump;
    EXPECT_FALSE(quiet.has(kCallG)) << quiet.dump;
    Output effects = compile_walker("switch (x++) { g(); } h();");
    ASSERT_TRUE(effects.read_ok) << effects.messages;
    EXPECT_FALSE(effects.has("SWITCH")) << effects.dump;
    EXPECT_TRUE(effects.has("name(0 81 \"x\")")) << effects.dump;
}

// A while loop after the assignment of its variable becomes a for loop that
// takes the body's closing "i += 1" as increment; a continue must still skip
// that statement, so a loop that continues keeps it in the body.
TEST(StatementWalker, ContinueInRewrittenWhileStillSkipsTheStep) {
    Output o = compile_walker("int i; i = 0; while (i < n) { if (x) continue; i += 1; }");
    ASSERT_TRUE(o.read_ok) << o.messages;
    size_t branch = o.dump.find("BRANCH_EQ");
    ASSERT_NE(branch, std::string::npos) << o.dump;
    size_t go = o.dump.find("139 GOTO L", branch);
    ASSERT_NE(go, std::string::npos) << o.dump;
    std::string label = o.dump.substr(go + 9, o.dump.find('\n', go) - go - 9);
    size_t target = o.dump.find("140 LABEL " + label + " ");
    size_t step = o.dump.find("150 EXPRESSION (142 3 (0 3 name(0) -2 c32 m) (0 3 name(0) 1 c0 v))");
    ASSERT_NE(target, std::string::npos) << label << "\n" << o.dump;
    ASSERT_NE(step, std::string::npos) << o.dump;
    EXPECT_LT(step, target) << o.dump;
    Output plain = compile_walker("x = 0; while (x < n) { k = x; x += 1; }");
    ASSERT_TRUE(plain.read_ok) << plain.messages;
    EXPECT_TRUE(plain.has("(142 3 (0 3 name(0 81 \"x\") 0 c0 m) (0 3 name(0) 1 c0 v))")) << plain.dump;
}

struct SwitchCase {
    const char* body;
    bool g_kept, h_kept;
    bool table_kept;  // the switch is still dispatched through a table
};

TEST(StatementWalker, SwitchOnConstantJumpsToTheSelectedCase) {
    const SwitchCase cases[] = {
        {"switch (3) { case 1: g(); break; case 3: h(); }", false, true, false},
        {"switch (2) { case 1: g(); break; default: h(); }", false, true, false},
        {"switch (2) { case 1: g(); break; } h();", false, true, false},
        {"switch (1) { case 1: g(); case 2: h(); }", true, true, false},
        {"switch (1) { case 1: g(); break; case 2: h(); }", true, false, false},
        {"switch (1) case 1: h();", false, true, false},
        // A goto label keeps its statements.
        {"switch (3) { case 1: L: g(); break; case 3: h(); } goto L;", true, true, false},
        {"switch (2) { case 1: { L: g(); } } h(); goto L;", true, true, true},
        {"switch (x) { case 1: g(); break; case 3: h(); }", true, true, true},
    };
    for (const SwitchCase& c : cases) {
        Output o = compile_walker(c.body);
        ASSERT_EQ(o.status, 0) << c.body << "\n" << o.messages;
        ASSERT_TRUE(o.read_ok) << c.body;
        EXPECT_EQ(o.has(kCallG), c.g_kept) << c.body << "\n" << o.dump;
        EXPECT_EQ(o.has(kCallH), c.h_kept) << c.body << "\n" << o.dump;
        EXPECT_EQ(o.has("SWITCH_TABLE"), c.table_kept) << c.body << "\n" << o.dump;
    }
}

struct ValueSwitchCase {
    const char* body;
    const char* test;  // expected test of the if it becomes; null: stays a switch
    bool has_switch;
};

TEST(StatementWalker, SwitchWithOneLiveCaseBecomesATest) {
    const ValueSwitchCase cases[] = {
        {"switch (x) { case 1: g(); break; case 2: break; }",
         "BRANCH_NE L", false},
        {"switch (x) { case 1: g(); break; default: h(); }", "(0 3 name(0 81 \"x\") 0 c0 m) (0 3 name(0) 1 c0 v)", false},
        // The value is compared as unsigned int for an unsigned switch.
        {"unsigned u = x; switch (u) { case 7: g(); }", "(0 5 name(0) 7 c0 v)", false},
        // A char switch with a case outside the char range keeps its table.
        {"char c = x; switch (c) { case 300: g(); break; }", nullptr, true},
        {"switch (x) { case 1: g(); break; case 2: h(); }", nullptr, true},
        // A default that does more than break keeps the break-only cases.
        {"switch (x) { case 1: g(); break; case 2: break; default: h(); }", nullptr, true},
    };
    for (const ValueSwitchCase& c : cases) {
        Output o = compile_walker(c.body);
        ASSERT_EQ(o.status, 0) << c.body << "\n" << o.messages;
        ASSERT_TRUE(o.read_ok) << c.body;
        EXPECT_TRUE(o.has(kCallG)) << c.body << "\n" << o.dump;
        EXPECT_EQ(o.has("SWITCH_TABLE"), c.has_switch) << c.body << "\n" << o.dump;
        if (c.test) {
            EXPECT_TRUE(o.has(c.test)) << c.body << "\n" << o.dump;
        }
    }
    Output gone = compile_walker("switch (x) { case 2: break; default: break; } h();");
    ASSERT_TRUE(gone.read_ok) << gone.messages;
    EXPECT_FALSE(gone.has("SWITCH")) << gone.dump;
    EXPECT_FALSE(gone.has("name(0 81 \"x\") 0 c0 m")) << gone.dump;
}

// Every corpus program compiles with the passes on and with each turned off,
// and every intermediate file passes the strict reader.
TEST(StatementWalker, CorpusUnderEveryPassOption) {
    std::filesystem::path corpus = std::filesystem::path(VT_SOURCE_DIR) / "tools/parser/tests/corpus/programs";
    const std::vector<std::vector<std::string>> option_sets = {{}, {"-ns"}, {"-nc"}, {"-cp"}, {"-ns", "-nc"}};
    int programs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".c") continue;
        ++programs;
        for (const auto& options : option_sets) {
            ScratchDir dir;
            std::string name = entry.path().filename().string();
            dir.write(name, parser_test::read_file(entry.path()));
            std::vector<std::string> args = {"-o", "out.i"};
            args.insert(args.end(), options.begin(), options.end());
            if (name.find("c99") != std::string::npos) args.push_back("-c99");
            args.push_back(name);
            parser_test::RunResult r = run_vpm12(dir, args);
            std::string label = name + (options.empty() ? "" : " " + options[0]);
            ASSERT_EQ(r.status, 0) << label << ": " << r.err;
            IrReadResult read = read_intermediate(dir.read("out.i"));
            EXPECT_TRUE(read.ok) << label << ": " << read.error;
        }
    }
    EXPECT_EQ(programs, 30);
}

}  // namespace

namespace {

// The expression statement "x += <value>" as the dump shows it.
std::string add_to_x(int value) {
    return "150 EXPRESSION (142 3 (0 3 name(0 81 \"x\") 0 c0 m) (0 3 name(0) " + std::to_string(value) + " c0 v))";
}

struct UnrollCase {
    const char* body;
    std::vector<int> copies;  // the values of x += i written, in order; empty: stays a loop
    const char* after;        // the final value statement after the copies (when unrolled)
};

// A counted loop whose body fits the "#pragma unroll" count is written once
// per iteration with the variable read as that iteration's value, then the
// variable gets its final value. Every other loop stays an ordinary loop.
TEST(CountedLoops, UnrolledWithinThePragmaCountElseOrdinaryLoops) {
    const std::string final_i = "150 EXPRESSION (136 3 (0 3 name(0) -2 c32 m) (0 3 name(0) ";
    const UnrollCase cases[] = {
        {"#pragma unroll 50\nint i; for (i = 0; i < 10; i++) x += i;", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "10 c0 v))"},
        {"#pragma unroll 50\nint i; for (i = 0; i <= 2; i++) x += i;", {0, 1, 2}, "3 c0 v))"},
        {"#pragma unroll 50\nint i; for (i = 3; i > 0; i--) x += i;", {3, 2, 1}, "0 c0 v))"},
        {"#pragma unroll 50\nint i; for (i = 3; i >= 1; i -= 1) x += i;", {3, 2, 1}, "0 c0 v))"},
        {"#pragma unroll 50\nint i; for (i = 0; i != 2; i += 1) x += i;", {0, 1}, "2 c0 v))"},
        {"#pragma unroll 50\nint i; for (i = 4; i == 4; i++) x += i;", {4}, "5 c0 v))"},
        // A loop that runs once is unrolled whatever the count.
        {"int i; for (i = 7; i < 8; i++) x += i;", {7}, "8 c0 v))"},
        // Without a count, or beyond it, the loop stays.
        {"int i; for (i = 0; i < 10; i++) x += i;", {}, nullptr},
        {"#pragma unroll 3\nint i; for (i = 0; i < 10; i++) x += i;", {}, nullptr},
        {"#pragma unroll 50\n#pragma unroll\nint i; for (i = 0; i < 10; i++) x += i;", {}, nullptr},
        // Loops the copies could not repeat faithfully stay loops.
        {"#pragma unroll 50\nint i; for (i = 0; i < 3; i++) { x += i; if (n) break; }", {}, nullptr},
        {"#pragma unroll 50\nint i; for (i = 0; i < 3; i++) { if (n) continue; x += i; }", {}, nullptr},
        {"#pragma unroll 50\nint i; for (i = 0; i < 3; i++) { x += i; g(); }", {}, nullptr},
        {"#pragma unroll 50\nint i; for (i = 0; i < 3; i++) { x += i; i = n; }", {}, nullptr},
        {"#pragma unroll 50\nint i; for (i = 0; i < 3; i++) { x += i; L: n++; } goto L;", {}, nullptr},
        {"#pragma unroll 50\nint i, *p = &i; for (i = 0; i < 3; i++) x += i;", {}, nullptr},
        {"#pragma unroll 50\nvolatile int i; for (i = 0; i < 3; i++) x += i;", {}, nullptr},
        {"#pragma unroll 50\nfor (k = 0; k < 3; k++) x += k;", {}, nullptr},
        {"#pragma unroll 50\nint i; for (i = 0; i < n; i++) x += i;", {}, nullptr},
        {"#pragma unroll 50\nint i; for (i = 0; i > 3; i++) x += i;", {}, nullptr},
        {"#pragma unroll 50\nint i; for (i = 0; i < 3; i--) x += i;", {}, nullptr},
        {"#pragma unroll 50\nint i; for (i = 0; i < 3; i++) { int t = i; x += t; }", {}, nullptr},
        // An unsigned char never passes 255: the loop never ends, so it stays.
        {"#pragma unroll 5000\nunsigned char c; for (c = 250; c <= 255; c++) x += c;", {}, nullptr},
        // A limit beyond the variable's type is compared in a wider type.
        {"#pragma unroll 5000\nunsigned char c; for (c = 0; c < 300; c++) x += c;", {}, nullptr},
    };
    for (const UnrollCase& c : cases) {
        Output o = compile_walker(c.body);
        ASSERT_EQ(o.status, 0) << c.body << "\n" << o.messages;
        ASSERT_TRUE(o.read_ok) << c.body;
        size_t written = count_of(o.dump, "150 EXPRESSION (142 3 (0 3 name(0 81 \"x\")");
        if (c.copies.empty()) {
            // Written once as a loop (or not at all when it cannot start).
            EXPECT_LE(written, 1u) << c.body << "\n" << o.dump;
            continue;
        }
        EXPECT_FALSE(o.has("BRANCH")) << c.body << "\n" << o.dump;
        size_t at = 0;
        for (int v : c.copies) {
            at = o.dump.find(add_to_x(v), at);
            ASSERT_NE(at, std::string::npos) << c.body << ": copy " << v << "\n" << o.dump;
            ++at;
        }
        EXPECT_EQ(written, c.copies.size()) << c.body;
        EXPECT_NE(o.dump.find(final_i + c.after, at), std::string::npos) << c.body << "\n" << o.dump;
    }
}

struct FinalValueCase {
    const char* body;
    std::vector<std::string> options;
    const char* stored;  // the constant stored in n after the loop; null: i is read
};

// After an unrolled loop its variable's final value is known, so later reads
// of it become that constant (unless propagation is off); after any other
// loop the variable is read.
TEST(CountedLoops, FinalValueOfAnUnrolledLoopIsPropagated) {
    const std::string store_n = "(136 3 (0 3 name(0 81 \"n\") 0 c0 m) (0 3 name(0) ";
    const FinalValueCase cases[] = {
        {"#pragma unroll 50\nint i; for (i = 0; i < 10; i++) x += i; n = i;", {}, "10 c0 v))"},
        {"#pragma unroll 50\nint i; for (i = 3; i > 0; i--) x += i; n = i + 1;", {}, "1 c0 v))"},
        {"int i; for (i = 7; i <= 7; i++) x += i; n = i;", {}, "8 c0 v))"},
        {"#pragma unroll 50\nint i; for (i = 0; i < 10; i++) x += i; n = i;", {"-cp"}, nullptr},
        {"int i; for (i = 0; i < 10; i++) x += i; n = i;", {}, nullptr},
        {"#pragma unroll 50\nint i; for (i = 0; i < 3; i++) { x += i; if (n) break; } n = i;", {}, nullptr},
        {"#pragma unroll 50\nint i; for (i = 0; i < 3; i++) x += i; if (x) i = k; n = i;", {}, nullptr},
    };
    for (const FinalValueCase& c : cases) {
        Output o = compile_walker(c.body, c.options);
        ASSERT_EQ(o.status, 0) << c.body << "\n" << o.messages;
        ASSERT_TRUE(o.read_ok) << c.body;
        if (c.stored)
            EXPECT_TRUE(o.has(store_n + c.stored)) << c.body << "\n" << o.dump;
        else
            EXPECT_TRUE(o.has(store_n + "-")) << c.body << "\n" << o.dump;  // a read of i in the frame
    }
}

struct FinalStoreCase {
    const char* body;
    const char* store;  // the final store of i (or j) expected; null: none, and no frame at all
    std::vector<std::string> options = {};
};

// The variable of an unrolled loop gets its final value only when something
// still uses it: a variable that only the loop itself read or stepped is
// stored nowhere and takes no frame space. Where the loop is the single
// statement of an if, else or loop body, the store still follows it.
TEST(CountedLoops, FinalStoreOnlyForAVariableStillUsed) {
    const FinalStoreCase cases[] = {
        {"#pragma unroll 50\nint i; for (i = 0; i < 3; i++) x += 2;", nullptr},
        {"#pragma unroll 50\nint i, j; for (j = 0; j < 2; j++) for (i = 0; i < 2; i++) x += 2;", nullptr},
        {"#pragma unroll 50\nint i; if (n) for (i = 3; i > 0; i--) x += 2; else x = 1;", nullptr},
        {"#pragma unroll 50\nint i; for (i = 0; i < 3; i++) x += i;",
         "(136 3 (0 3 name(0) -2 c32 m) (0 3 name(0) 3 c0 v))"},
        {"#pragma unroll 50\nint i; for (i = 0; i < 3; i++) x += 2; n = i;",
         "(136 3 (0 3 name(0) -2 c32 m) (0 3 name(0) 3 c0 v))"},
        {"#pragma unroll 50\nint i; i = 7; if (n) for (i = 0; i < 3; i++) x += 2; k = i;",
         "(136 3 (0 3 name(0) -2 c32 m) (0 3 name(0) 3 c0 v))"},
        {"#pragma unroll 50\nint i; i = 7; if (n) x = 1; else for (i = 3; i > 1; i--) x += 2; k = i;",
         "(136 3 (0 3 name(0) -2 c32 m) (0 3 name(0) 1 c0 v))"},
        {"#pragma unroll 50\nint i, j; for (j = 0; j < 2; j++) for (i = 0; i < 2; i++) x += 2; k = i;",
         "(136 3 (0 3 name(0) -2 c32 m) (0 3 name(0) 2 c0 v))"},
        // An initialisation walked before the loop gave back its uses goes
        // too, also when no flow analysis removed it as a dead store.
        {"#pragma unroll 50\nint i = n; for (i = 0; i < 3; i++) x += 2;", nullptr, {"-ns"}},
        {"#pragma unroll 50\nint i = n; for (i = 0; i < 3; i++) x += 2;", nullptr},
    };
    for (const FinalStoreCase& c : cases) {
        Output o = compile_walker(c.body, c.options);
        ASSERT_EQ(o.status, 0) << c.body << "\n" << o.messages;
        ASSERT_TRUE(o.read_ok) << c.body;
        EXPECT_FALSE(o.has("BRANCH_GE")) << c.body << "\n" << o.dump;
        // A local is never written as a name of its own (an external).
        EXPECT_FALSE(o.has("name(0 81 \"i\")")) << c.body << "\n" << o.dump;
        EXPECT_FALSE(o.has("name(0 81 \"j\")")) << c.body << "\n" << o.dump;
        if (c.store) {
            EXPECT_TRUE(o.has(c.store)) << c.body << "\n" << o.dump;
        } else {
            EXPECT_FALSE(o.has(" c32 m)")) << c.body << "\n" << o.dump;
            EXPECT_FALSE(o.has("129 FRAME")) << c.body << "\n" << o.dump;
        }
    }
}

// A store the walker cannot drop (an inline expansion's result) keeps the
// variable's storage: no store may reach a local that is given none.
TEST(CountedLoops, VariableStoredByAnExpansionKeepsItsStorage) {
    const std::string source =
        "#pragma unroll 50\nint g;\ninline int add(int a, int b) { g += a; return a + b; }\n"
        "void f(char *p) {\nint i = add(1, 2);\nfor (i = 0; i < 2; i++) *p++ = 0;\n}\n";
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-c99"}, std::vector<std::string>{"-c99", "-ns"}}) {
        Output o = parser_test::compile_and_dump(source, options);
        ASSERT_EQ(o.status, 0) << o.messages;
        ASSERT_TRUE(o.read_ok);
        EXPECT_FALSE(o.has("name(0 81 \"i\")")) << options.size() << "\n" << o.dump;
        EXPECT_FALSE(o.has("BRANCH")) << o.dump;
    }
}

// The copies read the variable in whatever width the body reads it: a char
// read of an int variable takes the low byte of each value.
TEST(CountedLoops, CopiesReadTheVariableInTheReadWidth) {
    Output o = compile_walker("#pragma unroll 50\nchar c; int i; for (i = 255; i < 258; i++) { c = i; x = c; }");
    ASSERT_TRUE(o.read_ok) << o.messages;
    EXPECT_FALSE(o.has("BRANCH")) << o.dump;
    for (const char* v : {"-1", "0", "1"})
        EXPECT_TRUE(o.has(std::string(" c32 m) (0 1 name(0) ") + v + " c0 v))")) << v << "\n" << o.dump;
    // The rest of the initialisation stays before the copies.
    Output rest = compile_walker("#pragma unroll 50\nint i; for (n = 5, i = 0; i < 2; i++) x += i;");
    ASSERT_TRUE(rest.read_ok) << rest.messages;
    size_t init = rest.dump.find("(136 3 (0 3 name(0 81 \"n\") 0 c0 m) (0 3 name(0) 5 c0 v))");
    ASSERT_NE(init, std::string::npos) << rest.dump;
    EXPECT_LT(init, rest.dump.find(add_to_x(0))) << rest.dump;
}

}  // namespace

namespace {

// A char switched on against a case outside the char's range is compared as
// an int: a byte table would send the case's low byte (44 for 300) there.
TEST(StatementWalker, CharSwitchWithAWideCaseUsesAWordTable) {
    const struct {
        const char* body;
        const char* dispatch;
    } cases[] = {
        {"char c = x; switch (c) { case 300: g(); break; case 1: h(); break; case 2: g(); }", "SWITCH_WORD"},
        {"unsigned char c = x; switch (c) { case -1: g(); break; case 1: h(); break; case 2: g(); }", "SWITCH_WORD"},
        {"char c = x; switch (c) { case 127: g(); break; case 1: h(); break; case -128: g(); }", "SWITCH_BYTE"},
    };
    for (const auto& c : cases) {
        Output o = compile_walker(c.body);
        ASSERT_EQ(o.status, 0) << c.body << "\n" << o.messages;
        ASSERT_TRUE(o.read_ok) << c.body;
        EXPECT_TRUE(o.has(c.dispatch)) << c.body << "\n" << o.dump;
    }
}

}  // namespace
