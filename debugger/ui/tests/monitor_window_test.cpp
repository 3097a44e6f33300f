// The monitor trees' pure pieces: the type tests, the register names, the
// popup's format letters and the saved text of a tree.
#include <gtest/gtest.h>

#include "debugger/kernel/type_table.h"
#include "debugger/ui/model/monitor_window.h"

namespace {

constexpr uint32_t pointer(uint32_t t) { return (t & 0xFF) | ((t >> 2) & 0x3FFFFF00u) | LEVEL_POINTER << 30; }
constexpr uint32_t array(uint32_t t) { return (t & 0xFF) | ((t >> 2) & 0x3FFFFF00u) | LEVEL_ARRAY << 30; }
constexpr uint32_t function(uint32_t t) { return (t & 0xFF) | ((t >> 2) & 0x3FFFFF00u) | LEVEL_FUNCTION << 30; }

TEST(MonitorTypes, CharacterPointersAndArrays)
{
    struct Case {
        uint32_t type;
        bool charPointer, charArray;
    } cases[] = {
        {9, false, false},                         // char
        {pointer(9), true, false},                 // char *
        {array(8), true, true},                    // signed char[]
        {array(10), true, true},                   // unsigned char[]
        {array(17), false, false},                 // unsigned short[]
        {pointer(pointer(9)), true, false},        // char **
        {array(array(9)), true, false},            // char[][]: not a char array at the top
        {pointer(array(10)), true, false},         // pointer to unsigned char[]
        {function(9), false, false},               // function returning char
        {pointer(function(9)), false, false},      // pointer to such a function
        {pointer(TYPE_STRUCT), false, false},
        {array(TYPE_STRUCT), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsCharPointerType(c.type), c.charPointer) << std::hex << c.type;
        EXPECT_EQ(IsCharArrayValue(c.type), c.charArray) << std::hex << c.type;
    }
}

TEST(MonitorTypes, RegisterNamesAndFormatLetters)
{
    EXPECT_STREQ(ResultRegisterName(10), "reg. b");
    EXPECT_STREQ(ResultRegisterName(17), "reg. d");
    EXPECT_STREQ(ResultRegisterName(33), "reg. d,x");
    const struct {
        int command;
        char letter;
    } rows[] = {{344, 'c'}, {352, 'b'}, {345, 'o'}, {346, 'd'}, {347, 'u'}, {348, 'x'}, {349, 'S'}, {350, 0}, {343, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(MonitorFormatLetter(r.command), r.letter) << r.command;
}

TEST(MonitorTree, SavedTextSkipsPlaceholdersAndIndentsByLevel)
{
    MonitorTree tree;
    MonitorEntry s, x, i;
    auto item = [](MonitorEntry* e, const char* text) {
        auto m = std::make_unique<MonitorItem>();
        m->entry = e;
        m->text = text;
        return m;
    };
    auto top = item(&s, "s");
    auto member = item(&x, "s.at");
    member->children.push_back(item(&x, "s.at.x = 1"));
    top->children.push_back(std::move(member));
    auto closed = item(&x, "s.name");
    closed->children.push_back(item(nullptr, "Dummy"));
    top->children.push_back(std::move(closed));
    tree.roots.push_back(std::move(top));
    tree.roots.push_back(item(&i, "i = 5"));
    EXPECT_EQ(MonitorTreeText(tree), "\n\t\tMonitors\n\ns\n\ts.at\n\t\ts.at.x = 1\n\ts.name\ni = 5\n");
    tree.realTime = true;
    EXPECT_EQ(MonitorTreeText(tree).substr(0, 23), "\n\t\tReal time Monitors\n\n");
    // A popup over a placeholder or nothing offers nothing.
    EXPECT_TRUE(MonitorPopupRows(tree, nullptr).empty());
    EXPECT_TRUE(MonitorPopupRows(tree, tree.roots[0]->children[1]->children[0].get()).empty());
}

}  // namespace
