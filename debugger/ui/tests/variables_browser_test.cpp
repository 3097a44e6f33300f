// The variables browsers' item texts, patterns, array elements, the update
// dialog, the ".var" text and the refresh frequency.
#include <gtest/gtest.h>

#include "debugger/ui/model/variables_browser.h"
#include "tests/support/scratch_dir.h"

// Calls the browsers' text and number functions directly with literal inputs and compares exact
// results, with no target or window behind them. Command numbers choose an item's format or a
// display pattern, nested nodes become tab-indented text, and typed text becomes a value or is
// refused. The tests build their own data; only the last one reads a shared setting, the refresh
// frequency, and expects it at 1000.
TEST(VariablesBrowser, ItemTextsInTheThreeFormats)
{
    VariableItem counter{"int counter", "0x1000", false, false, false, false, "42"};
    VariableItem in_reg{"register int i", "reg. d", false, false, false, false, "3"};
    VariableItem colour{"RED", "", true, false, false, false, "0"};
    VariableItem point{"struct point p", "0x1010", false, true, false, false, "?"};
    VariableItem table{"int table[10]", "0x1020", false, false, true, false, "?"};
    VariableItem name{"char name[8]", "0x1040", false, false, true, true, "\"abc\""};
    // Each format adds to the one before: the declaration, then the value, then the address in
    // front. Commands 384 and 635 both give the full one, and RED, which has no address, gets
    // blanks there.
    const struct {
        const VariableItem* item;
        int command;
        const char* text;
    } cases[] = {
        {&counter, 382, "int counter"},
        {&counter, 383, "int counter = 42"},
        {&counter, 384, "     at 0x1000 int counter = 42"},
        {&in_reg, 635, "     at reg. d register int i = 3"},
        {&colour, 384, "              RED = 0"},
        {&point, 384, "     at 0x1010 struct point p"},  // no value for a structure
        {&table, 383, "int table[10]"},                 // nor for an array
        {&name, 383, "char name[8] = \"abc\""},         // unless its characters show as a string
    };
    for (const auto& c : cases)
        EXPECT_EQ(VariableItemText(*c.item, FormatForCommand(c.command)), c.text) << c.command;
    EXPECT_STREQ(VariablesBrowserTitle(SCOPE_FILE), "Current File Variables Browser");
}

TEST(VariablesBrowser, PatternsAndArrayElements)
{
    const struct {
        int command;
        const char* pattern;
    } patterns[] = {{344, "%ac"}, {345, "0%ol"}, {346, "%l"}, {347, "%ul"}, {348, "0x%hl"}, {349, "%p"}, {352, "0b%z"}};
    for (const auto& p : patterns)
        EXPECT_EQ(PatternForCommand(p.command), p.pattern);
    // A command between two mapped ones can still have no pattern, so callers must handle nullopt.
    EXPECT_EQ(PatternForCommand(350), std::nullopt);

    std::vector<ArrayElement> e = ArrayElements("table", 0x1020, 2, 10);
    ASSERT_EQ(e.size(), 10u);
    EXPECT_EQ(e[0].name, "table[0]");
    EXPECT_EQ(e[9].name, "table[9]");
    // Element 9 lies 9 * 2 = 18 bytes past 0x1020, at 0x1032.
    EXPECT_EQ(e[9].address, 0x1020u + 18);
    EXPECT_TRUE(ArrayElements("none", 0, 2, 0).empty());
}

TEST(VariablesBrowser, UpdateWritesOnlyAnEvaluatedValue)
{
    // With 16 the integer argument is shown, in hexadecimal when the flag is set; with 40 it is
    // the double, with six decimals.
    EXPECT_EQ(UpdateFieldText(16, false, 0, -3), "-3");
    EXPECT_EQ(UpdateFieldText(40, false, 1.5, 0), "1.500000");
    EXPECT_EQ(UpdateFieldText(16, true, 0, 0x1234), "0x1234");
    std::vector<double> written;
    auto write = [&](double v) { written.push_back(v); };
    auto evaluate = [](std::string_view t) -> std::optional<double> {
        if (t == "7")
            return 7.0;
        return std::nullopt;
    };
    EXPECT_FALSE(ApplyVariableUpdate("", evaluate, write));
    EXPECT_FALSE(ApplyVariableUpdate("7+", evaluate, write));
    EXPECT_TRUE(written.empty());  // a failed evaluation writes nothing
    EXPECT_TRUE(ApplyVariableUpdate("7", evaluate, write));
    EXPECT_EQ(written, std::vector<double>{7.0});
}

TEST(VariablesBrowser, SavedTreeAndFrequency)
{
    // Depth becomes tabs: x lies two levels below main() and gets two. The array's "Dummy" child
    // must not reach the text.
    std::vector<VariablesTreeNode> roots = {
        {"main()", {{"int v = 1", {}}, {"struct point p", {{"int x = 0", {}}, {"int y = 2", {}}}}, {"int a[2]", {{"Dummy", {}}}}}},
    };
    const std::string text = VariablesTreeText(roots);
    EXPECT_EQ(text, "main()\n\tint v = 1\n\tstruct point p\n\t\tint x = 0\n\t\tint y = 2\n\tint a[2]\n");
    EXPECT_EQ(text.find("Dummy"), std::string::npos);
    test_support::ScratchDir dir{"vt-var"};
    ASSERT_TRUE(SaveVariablesTree(roots, dir.file("t.var")));
    EXPECT_EQ(dir.read("t.var"), text);

    // The prefix sets the base, so 010 is octal 8. Trailing letters refuse the whole text, and
    // 123456789012345 does not fit in 32 bits.
    const struct {
        const char* text;
        std::optional<uint32_t> value;
    } frequencies[] = {
        {"250", 250u}, {"0x100", 256u}, {"0b11", 3u}, {"010", 8u},
        {"", std::nullopt}, {"100ms", std::nullopt}, {"123456789012345", std::nullopt},
    };
    for (const auto& f : frequencies)
        EXPECT_EQ(ParseRefreshFrequency(f.text), f.value) << f.text;
    // Parsing only returns a value; the setting keeps its 1000.
    EXPECT_EQ(RefreshFrequency(), 1000u);
}
