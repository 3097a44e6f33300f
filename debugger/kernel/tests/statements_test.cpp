// The statement interpreter and the evaluation seam behind its conditions.
#include "debugger/kernel/tests/kernel_fixture.h"

#include "debugger/kernel/evaluator.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/statements.h"

namespace {

using Statements = KernelTest;

// Each line runs in a command file, so errors are inline; "x" prints its
// value, and registers A and B start at 0.
TEST_F(Statements, Forms)
{
    struct Case {
        const char* line;
        std::string output;  // after the echo of the line
    };
    const Case cases[] = {
        {"if (1) x 1; else x 2", "    1 = 1\n"},
        {"if (0) x 1; else x 2", "    2 = 2\n"},
        {"if (0) x 1; x 3", "    3 = 3\n"},
        {"if (2 > 1) { x 1; x 2 } else { x 3 } x 4", "    1 = 1\n    2 = 2\n    4 = 4\n"},
        {"if (0) { x 1 } else if (1) x 2; else x 3", "    2 = 2\n"},
        {"if x go", "#error: if: syntax error\n#error: variable can't be accessed: go\n"},
        {"if (1 x 1", "#error: if: syntax error\n"},
        {"if (1)", "#error: if: syntax error\n"},
        {"if (1) x 1; else", "    1 = 1\n#error: else: syntax error\n"},
        {"if (0) x 1; else", "#error: incorrect function\n"},
        {"while ($b < 3) { x $b = $b + 1 }", "    $b = $b + 1 = 0x1\n    $b = $b + 1 = 0x2\n    $b = $b + 1 = 0x3\n"},
        {"while ($b < 3) x $b = $b + 1; x 9", "    $b = $b + 1 = 0x1\n    $b = $b + 1 = 0x2\n    $b = $b + 1 = 0x3\n    9 = 9\n"},
        {"while (0) { x 1 } x 2", "    2 = 2\n"},
        {"while 1 x 1", "#error: while: syntax error\n#error: unknown command: 1 x 1\n"},
        {"while (1)", "#error: while: syntax error\n"},
        // A body that ends in an error ends the loop and the statement.
        {"while (1) {", "#error: if: syntax error\n#error: {}: syntax error\n"},
        {"while ($b < 3) { x $b = $b + 1; return } x 9", "    $b = $b + 1 = 0x1\n"},
        {"do x $a = $a + 1; while ($a < 3); x 7", "    $a = $a + 1 = 0x1\n    $a = $a + 1 = 0x2\n    $a = $a + 1 = 0x3\n    7 = 7\n"},
        {"do { x 5 } while (0); x 6", "    5 = 5\n    6 = 6\n"},
        {"do { x 5 } x 6", "    5 = 5\n#error: do: syntax error\n    6 = 6\n"},
        {"do { x 5 } while 0;", "    5 = 5\n#error: do while: syntax error\n#error: unknown command: 0;\n"},
        {"do { x 5 } while (0) x 6", "    5 = 5\n#error: do while: syntax error\n"},
        {"do", "#error: do: syntax error\n"},
        {"dostuff", "#error: unknown command: stuff\n#error: do: syntax error\n"},
        {"return; x 1", ""},
        {"x 1; return; x 2", "    1 = 1\n"},
        {"{ x 1; x 2", "    1 = 1\n    2 = 2\n#error: {}: syntax error\n"},
        {"{ x 1; { x 2 } x 3 } x 4", "    1 = 1\n    2 = 2\n    3 = 3\n    4 = 4\n"},
        {"x 1 x 2", "    1 = 1\n#error: missing ';': x 2\n    2 = 2\n"},
        {"x 1; } x 2", "    1 = 1\n"},
        {"x 1/0; x 2", "#error: zero divide: 1/0\n    2 = 2\n"},
        {"x ($a = 5) + 1", "    ($a = 5) + 1 = 6\n"},
    };
    for (const Case& c : cases) {
        TheRegisterCache().a = 0;
        TheRegisterCache().b = 0;
        EXPECT_EQ(run_file(std::string(c.line) + "\n"), std::string(c.line) + "\n" + c.output) << c.line;
    }
}

TEST_F(Statements, LoopsEndOnTheStopFlag)
{
    // Escape (the poll hook raises the stop flag) ends a loop with no end.
    views.stopAtPoll = 50;
    run("while (1) x 1");
    EXPECT_GE(views.polls, 50);
    views.stopAtPoll = views.polls + 20;
    run("while (1) { }");
    EXPECT_EQ(views.polls, views.stopAtPoll);
    views.stopAtPoll = views.polls + 20;
    run("do { } while (1);");
    EXPECT_EQ(views.polls, views.stopAtPoll);
    // The next command line starts with the flag down.
    frame.output.clear();
    run("x 1");
    EXPECT_EQ(frame.output, "    1 = 1\n");
}

TEST_F(Statements, ConditionsReadTheRegistersAgainBeforeEachPass)
{
    target.registers.b = 0;
    RefreshRegisters();
    // The body changes the target's B behind the cache's back only through
    // the cache: the loop sees each new value.
    run("while ($b != 4) x $b = $b + 2");
    EXPECT_EQ(TheRegisterCache().b, 4);
    EXPECT_EQ(target.registers.b, 4);  // assignments write the target
}

TEST_F(Statements, DeepNestingIsBounded)
{
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "if (1) ";
    deep += "x 1";
    run(deep);
    EXPECT_EQ(frame.errorBoxes.back(), "{}: stack overflow\n");
    std::string braces(100000, '{');
    run(braces);
    EXPECT_NE(frame.errorBoxes.back().find("syntax error"), std::string::npos);
}

TEST(IntegerEvaluator, Rules)
{
    struct Case {
        const char* text;
        int error;
        int32_t value;
        const char* rest;  // the text after the expression
    };
    const Case cases[] = {
        {"1 + 2 * 3", 0, 7, ""},
        {"-7 / 2", 0, -3, ""},          // truncating
        {"-7 % 2", 0, -1, ""},          // the dividend's sign
        {"7 % -2", 0, 1, ""},
        {"1 << 33", 0, 2, ""},          // shift count modulo 32
        {"-16 >> 2", 0, -4, ""},        // arithmetic
        {"10 - 3 - 2", 0, 5, ""},       // left association
        {"0x10 + 010 + 0b11 + 9l", 0, 16 + 8 + 3 + 9, ""},
        {"1 < 2 == 1", 0, 1, ""},
        {"5 & 3 | 8 ^ 1", 0, 1 | (8 ^ 1), ""},
        {"0 && 1 || 2", 0, 1, ""},
        {"!0 + ~0 + -(3)", 0, 1 - 1 - 3, ""},
        {"2147483647 + 1", 0, -2147483647 - 1, ""},
        {"(-2147483647 - 1) / -1", 0, -2147483647 - 1, ""},
        {"1 / 0", 12, 0, ""},
        {"1 % 0", 12, 0, ""},
        {"(1 + 2", 13, 0, ""},
        {"", 13, 0, ""},
        {"1 +", 13, 0, ""},
        {"$nosuch", 52, 0, ""},
        {"3 = 4", 61, 0, ""},
        {"1 ) x", 0, 1, ") x"},
        {"2 , 3", 0, 2, ", 3"},
        {"4; x", 0, 4, "; x"},
        {"5 }", 0, 5, "}"},
        {"6 while", 0, 6, "while"},
    };
    for (const Case& c : cases) {
        IntegerValue v = MinimalIntegerEvaluate(c.text, true);
        EXPECT_EQ(v.error, c.error) << c.text;
        if (c.error == 0) {
            EXPECT_EQ(v.value, c.value) << c.text;
            EXPECT_STREQ(SkipWhiteSpace(v.end), c.rest) << c.text;
        }
    }
}

// The seam: an installed evaluator serves the statements' conditions.
TEST_F(Statements, TheEvaluatorIsReplaceable)
{
    SetIntegerEvaluator([](const char* text, bool) {
        IntegerValue v;
        v.value = 0;
        v.end = text + 1;  // every condition is false, one character long
        return v;
    });
    EXPECT_EQ(run_file("if (9) x 1; else x 2\n"), "if (9) x 1; else x 2\n    2 = 2\n");
    SetIntegerEvaluator(nullptr);
    EXPECT_EQ(run("if (9) x 1; else x 2"), "    1 = 1\n");
}

}  // namespace
