// The Locals and Globals windows over hand-made tables and frames on a
// fake target: what each lists before and after a function's entry, the
// tree kept within one function and rebuilt in another, unfolding,
// per-item patterns, updates and the saved ".var" text.
#include <gtest/gtest.h>

#include "debugger/kernel/descriptions.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/type_table.h"
#include "debugger/ui/model/variable_windows.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

// Builds a symbol record by hand. The value is a frame or member offset for arguments, locals and
// structure members, and an absolute address for file variables; words carries an array's element
// count, as in {3} for a three-element array. The owner is filled in later by make_function.
VariableRecord variable(const char* name, uint8_t cls, uint32_t type, uint32_t value,
                        std::vector<uint32_t> words = {})
{
    VariableRecord r;
    r.name = name;
    r.storageClass = cls;
    r.type = type;
    r.value = value;
    r.descriptor.words = std::move(words);
    return r;
}

// Stands in for the real windows: changes counts the redraw notices, and setting refuse makes
// window creation fail so that the error path can be driven.
class RecordingWindows : public VariableWindowsUi {
public:
    int changes = 0;
    bool refuse = false;
    bool CreateVariableWindow(VariableWindowKind, int) override { return !refuse; }
    void VariableTreeChanged(VariableWindowKind, int) override { ++changes; }
};

// A function f(a, b) with locals i and the structure p, a function g(x),
// and a file with a static, an external and a type definition.
class VariableWindows : public UiTest {
protected:
    // The window state is reset before the recording interface is attached, and the frame is
    // selected last, once the records and target bytes it refers to are in place. No window is
    // open afterwards; each test opens its own.
    void SetUp() override
    {
        UiTest::SetUp();
        ResetVariableWindows();
        SetVariableWindowsUi(&windows);
        point.tag = "point";
        point.size = 4;
        // Two 2-byte members at offsets 0 and 2 fill the size of 4. The empty record at the end
        // terminates the member list.
        point.members = {variable("x", SC_MOS, TYPE_INT, 0), variable("y", SC_MOS, TYPE_INT, 2), VariableRecord{}};
        // Argument values count up from two bytes above the frame base, and automatic values count
        // down from the base: b is 0x3F00 + 2 + 2 = 0x3F04, p is 0x3F00 - 6 = 0x3EFA. The final 2
        // is the number of leading arguments. T is a type definition and must not show up in any
        // listing.
        make_function(f, "f", {variable("a", SC_ARG, TYPE_INT, 0), variable("b", SC_ARG, TYPE_UCHAR, 2),
                               variable("i", SC_AUT, TYPE_INT, 2), variable("p", SC_AUT, TYPE_STRUCT, 6),
                               variable("T", SC_TTYPE, TYPE_INT, 0)},
                      2);
        // Index 3 is p. The tag is set on the stored record, after make_function has moved the
        // list into the table.
        f.table[3].descriptor.tag = &point;
        make_function(g, "g", {variable("x", SC_ARG, TYPE_INT, 0)}, 1);
        // Frame base 0x3F00: a at 0x3F02, b at 0x3F04, i at 0x3EFE, p at 0x3EFA.
        target.put(0x3F02, {0x00, 0x0A});
        // b is an unsigned char, so one byte is enough; the int values around it are two bytes,
        // high byte first.
        target.put(0x3F04, {0x07});
        target.put(0x3EFE, {0x00, 0x03});
        target.put(0x3EFA, {0x00, 0x01, 0x00, 0x02});
        frame.function = &f;
        frame.frameBase = 0x3F00;
        frame.ready = 1;
        SelectFrame(0, &frame);
    }
    // The frame is deselected and the trees are reset while the records they point to still exist,
    // and the interface pointer is cleared because windows is a member of this fixture.
    void TearDown() override
    {
        SelectFrame(0, nullptr);
        ResetVariableWindows();
        SetVariableWindowsUi(nullptr);
        UiTest::TearDown();
    }
    // Lays out a function's table as arguments, then locals, then an empty terminator. The three
    // pointers aim into the vector's own storage, so they are taken after the last push_back and
    // the table must not grow later. For f the table has six entries, locals starts at index 2 and
    // variablesEnd is the terminator at index 5. Calling it again on the same record replaces the
    // old table.
    static void make_function(FunctionRecord& fn, const char* name, std::vector<VariableRecord> vars, size_t args)
    {
        fn.name = name;
        fn.table = std::move(vars);
        fn.table.push_back(VariableRecord{});
        for (VariableRecord& r : fn.table)
            r.owner = &fn;
        fn.variables = fn.table.data();
        fn.locals = fn.table.data() + args;
        fn.variablesEnd = fn.table.data() + fn.table.size() - 1;
    }
    VariablePaneState& locals() { return *VariableWindow(VariableWindowKind::Locals).panes[0]; }
    std::string locals_text() { return VariableTreeText(locals()); }
    // Imitates a stop by changing the already selected frame in place. The read-ahead copy of
    // target memory is dropped before the refresh, otherwise bytes just put into the target could
    // be missed.
    void step_to(FunctionRecord& fn, uint8_t ready)
    {
        frame.function = &fn;
        frame.ready = ready;
        InvalidateMemoryReadWindow();
        RefreshLocalsWindow();
    }

    RecordingWindows windows;
    StructTypeRecord point;
    FunctionRecord f, g;
    FunctionFrame frame;
};

// The address suffix expected on an item, including its trailing space.
std::string at(uint32_t address) { return std::string("     at ") + FormatHexAlt(address) + " "; }

TEST_F(VariableWindows, LocalsListsOnlyArgumentsBeforeTheEntryThenEverything)
{
    // Set before the window opens, because opening builds the tree from the selected frame at
    // once.
    frame.ready = 0;
    ToggleLocalsWindow();
    ASSERT_TRUE(VariableWindow(VariableWindowKind::Locals).open);
    EXPECT_EQ(locals_text(), "f()\n"
                             "\ta = 10" + at(0x3F02) + "\n"
                             "\tb = 7" + at(0x3F04) + "\n");
    // The function is the same and only ready changes, yet the locals must now join the arguments.
    step_to(f, 1);
    EXPECT_EQ(locals_text(), "f()\n"
                             "\ta = 10" + at(0x3F02) + "\n"
                             "\tb = 7" + at(0x3F04) + "\n"
                             "\ti = 3" + at(0x3EFE) + "\n"
                             "\tp" + at(0x3EFA) + "\n");
    EXPECT_EQ(locals().functionName, "f");
}

TEST_F(VariableWindows, TreeKeptWithinAFunctionAndRebuiltInAnother)
{
    ToggleLocalsWindow();
    // This reference stays usable only while the tree is kept; the later move into g rebuilds it,
    // so p is not touched after that.
    VariableTreeNode& p = *locals().rootItem->children[3];
    ASSERT_EQ(p.children.size(), 1u);
    EXPECT_TRUE(p.children[0]->placeholder);
    // Unfolding replaces the single placeholder child with the real members, so children[1] is now
    // y.
    ExpandVariableItem(locals(), p);
    // The pattern belongs to this one item: y turns hexadecimal while its sibling x stays decimal.
    SetVariableItemPattern(locals(), *p.children[1], PATTERN_HEXADECIMAL);
    EXPECT_EQ(locals_text().substr(locals_text().find("\tp")), "\tp" + at(0x3EFA) + "\n"
                                                                 "\t\tx = 1" + at(0x3EFA) + "\n"
                                                                 "\t\ty = 0x2" + at(0x3EFC) + "\n");
    // A step in the same function: the same tree, new values.
    target.put(0x3EFC, {0x00, 0x1F});
    // The new bytes for y and i differ from the old ones, so the refresh has to re-read both, and
    // y must keep its hexadecimal pattern: 0x001F shows as 0x1f.
    target.put(0x3EFE, {0x00, 0x04});
    // Comparing the node's address, not its text, shows that the tree was kept and not rebuilt
    // with equal contents.
    const VariableTreeNode* before = locals().rootItem;
    step_to(f, 1);
    EXPECT_EQ(locals().rootItem, before);
    EXPECT_NE(locals_text().find("\ti = 4"), std::string::npos);
    EXPECT_NE(locals_text().find("\t\ty = 0x1f"), std::string::npos);
    // Into another function: rebuilt.
    step_to(g, 1);
    // g's x has offset 0 in the same frame, so it reads the word that was f's a, 10 at 0x3F02.
    EXPECT_EQ(locals_text(), "g()\n\tx = 10" + at(0x3F02) + "\n");
    // No position: empty.
    SelectFrame(0, nullptr);
    RefreshLocalsWindow();
    EXPECT_EQ(locals_text(), "");
    EXPECT_GT(windows.changes, 0);
}

TEST_F(VariableWindows, ArraysUnfoldIntoElementsAndFoldBack)
{
    // Replaces g's argument with a local array of three bytes. Its offset of 4 puts it at 0x3F00 -
    // 4 = 0x3EFC, over bytes that SetUp gave to p.y and i.
    make_function(g, "g", {variable("v", SC_AUT, TYPE_UCHAR | ARRAY_OF, 4, {3})}, 0);
    frame.function = &g;
    target.put(0x3EFC, {5, 6, 7});
    ToggleLocalsWindow();
    VariableTreeNode& v = *locals().rootItem->children[0];
    EXPECT_EQ(v.text, "v" + at(0x3EFC));
    ExpandVariableItem(locals(), v);
    EXPECT_EQ(VariableTreeText(locals()), "g()\n"
                                          "\tv" + at(0x3EFC) + "\n"
                                          "\t\tv[0] = 5" + at(0x3EFC) + "\n"
                                          "\t\tv[1] = 6" + at(0x3EFD) + "\n"
                                          "\t\tv[2] = 7" + at(0x3EFE) + "\n");
    // Element values re-read on a refresh at their own addresses.
    target.put(0x3EFD, {9});
    // Same function, so the unfolded array and the reference v both survive this refresh.
    step_to(g, 1);
    EXPECT_NE(locals_text().find("v[1] = 9"), std::string::npos);
    CollapseVariableItem(locals(), v);
    EXPECT_EQ(VariableTreeText(locals()), "g()\n\tv" + at(0x3EFC) + "\n");
    // An array has no single value to update, but one of characters can still be shown as a
    // string.
    EXPECT_FALSE(VariableUpdateEnabled(v));
    EXPECT_TRUE(VariableStringEnabled(v));
}

TEST_F(VariableWindows, ThePopupGreysUpdateForAggregatesAndStringForNonCharacterItems)
{
    ToggleLocalsWindow();
    // Returns the flags of the first row with this id, or -1 if there is none, so a result of 0
    // means the row is present and enabled.
    auto flags = [](const VariableTreeNode& node, int id) {
        for (const MenuRow& row : VariablePopupRows(node))
            if (row.id == id)
                return static_cast<int>(row.flags);
        return -1;
    };
    const VariableTreeNode& a = *locals().rootItem->children[0];  // int
    const VariableTreeNode& p = *locals().rootItem->children[3];  // struct
    EXPECT_EQ(flags(a, VARWIN_UPDATE), 0);
    EXPECT_EQ(flags(a, VAR_FORMAT_STRING), MENU_GREYED);
    EXPECT_EQ(flags(p, VARWIN_UPDATE), MENU_GREYED);
    EXPECT_EQ(flags(a, VARWIN_INFO), 0);
    EXPECT_EQ(VariableInfoText(a), DescribeVariableBrief(a.data->record));
    // The format commands and their patterns.
    const std::pair<int, const char*> formats[] = {
        {VAR_FORMAT_CHARACTER, "%ac"}, {VAR_FORMAT_BINARY, "0b%z"},  {VAR_FORMAT_OCTAL, "0%ol"},
        {VAR_FORMAT_DECIMAL, "%l"},    {VAR_FORMAT_UNSIGNED, "%ul"}, {VAR_FORMAT_HEXADECIMAL, "0x%hl"},
        {VAR_FORMAT_STRING, "%p"},
    };
    for (const auto& [id, pattern] : formats)
        EXPECT_STREQ(VariableFormatPattern(id), pattern);
    // A command that is not a format yields no pattern at all.
    EXPECT_EQ(VariableFormatPattern(VARWIN_UPDATE), nullptr);
}

TEST_F(VariableWindows, UpdateWritesAWholeExpressionOnly)
{
    ToggleLocalsWindow();
    VariableTreeNode& i = *locals().rootItem->children[2];
    ASSERT_TRUE(VariableUpdateEnabled(i));
    // 0x12 is stored as a whole int, 00 then 12, and the item's text follows without a separate
    // refresh.
    EXPECT_TRUE(UpdateVariableItem(locals(), i, "0x12"));
    EXPECT_EQ(target.byte(0x3EFE), 0x00);
    EXPECT_EQ(target.byte(0x3EFF), 0x12);
    EXPECT_EQ(i.text, "i = 18" + at(0x3EFE));
    // Counting writes catches a rejected text that still reached the target, even one that stored
    // an unchanged value. In "12abc" the valid leading 12 must not be accepted on its own.
    const size_t writes = target.writes().size();
    for (const char* bad : {"12abc", "1 +", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(UpdateVariableItem(locals(), i, bad));
    }
    EXPECT_EQ(target.writes().size(), writes);
    EXPECT_EQ(target.byte(0x3EFF), 0x12);
    VariableTreeNode& p = *locals().rootItem->children[3];
    EXPECT_FALSE(VariablePopupOffered(p));
    EXPECT_FALSE(UpdateVariableItem(locals(), p, "1"));
}

TEST_F(VariableWindows, GlobalsListsEachFileWithItsStaticAndExternalVariables)
{
    SourceFileRecord* one = NewSourceFile();
    one->name = "one.c";
    FunctionRecord* scope = NewFunctionRecord();
    // A file's variables hang on a nameless function record at the head of its function list. With
    // no arguments, locals starts at the first entry.
    make_function(*scope, "", {variable("count", SC_FIX, TYPE_INT, 0x1000), variable("T", SC_TTYPE, TYPE_INT, 0),
                               variable("limit", SC_FIXEXT, TYPE_UCHAR, 0x1002)},
                  0);
    one->functions = scope;
    SourceFileRecord* two = NewSourceFile();  // no variables: no item
    two->name = "two.c";
    two->functions = NewFunctionRecord();
    one->next = two;
    Tables().files = one;
    target.put(0x1000, {0x01, 0x00, 0x41});
    ToggleGlobalsWindow();
    const VariablePaneState& pane = *VariableWindow(VariableWindowKind::Globals).panes[0];
    const std::string expected = "one.c\n"
                                 "\tcount = 256" + at(0x1000) + "\n"
                                 "\tlimit = 65" + at(0x1002) + "\n";
    EXPECT_EQ(VariableTreeText(pane), expected);
    // Only the low byte changes, so the word goes from 0x0100 = 256 to 0x0102 = 258.
    target.put(0x1001, {0x02});
    InvalidateMemoryReadWindow();
    // The result is 1 with the window open; the same call gives 0 once it has been closed below.
    EXPECT_EQ(RefreshGlobalsWindow(), 1);
    EXPECT_NE(VariableTreeText(pane).find("count = 258"), std::string::npos);

    ASSERT_TRUE(SaveVariables(pane, dir.file("g.var")));
    EXPECT_EQ(test_support::read_file(dir.file("g.var")), VariableTreeText(pane));
    // The directory does not exist, so saving fails and reports the path in an error box.
    EXPECT_FALSE(SaveVariables(pane, dir.file("missing/g.var")));
    EXPECT_TRUE(logged("Box Error: Can't write " + dir.file("missing/g.var")));

    // Before a load the trees let go of the program's records; after it
    // Globals is built from the new tables.
    ForgetVariableItems();
    // Only the items go; the window stays open, which is why the rebuild can fill it again.
    EXPECT_EQ(VariableTreeText(pane), "");
    EXPECT_TRUE(VariableWindow(VariableWindowKind::Globals).open);
    RebuildVariableWindows(1);
    EXPECT_EQ(VariableTreeText(pane).substr(0, 6), "one.c\n");

    ToggleGlobalsWindow();
    EXPECT_FALSE(VariableWindow(VariableWindowKind::Globals).open);
    EXPECT_EQ(RefreshGlobalsWindow(), 0);
    // Takes the hand-made files out of the shared tables so they do not stay visible after the
    // test.
    Tables().files = nullptr;
}

TEST_F(VariableWindows, AnEditShowsAtOnceInEveryViewOfItsBytes)
{
    // The frame's data views, as kivdebug has them.
    InstallFrameServices(&target, &extensions);
    ResetMemoryWindows();
    SourceFileRecord* one = NewSourceFile();
    one->name = "one.c";
    FunctionRecord* scope = NewFunctionRecord();
    make_function(*scope, "", {variable("counter", SC_FIX, TYPE_INT, 0x1000)}, 0);
    one->functions = scope;
    Tables().files = one;
    target.put(0x1000, {0x00, 0x05});
    ToggleGlobalsWindow();
    VariablePaneState& globals = *VariableWindow(VariableWindowKind::Globals).panes[0];
    ASSERT_EQ(globals.root.children.size(), 1u);
    // The first child of the root is the file item and its first child the variable. The reference
    // is used after several edits, which relies on updates keeping the tree.
    VariableTreeNode& counter = *globals.root.children[0]->children[0];
    MemoryWindowState* memory = OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 0, 2, FORMAT_HEX, 0x1000, "data:counter", 0);
    ASSERT_NE(memory, nullptr);
    MemoryWindowResized(*memory, 400, 32);
    // The memory window's paint leaves the kernel's read-ahead copy over
    // the bytes.
    ASSERT_TRUE(IsInMemoryReadWindow(TheMemoryReadWindow().valid, 0x1000, 2));

    // Globals > Update: the item, the memory window and the next command
    // show the new value.
    ASSERT_TRUE(UpdateVariableItem(globals, counter, "160"));
    EXPECT_NE(VariableTreeText(globals).find("counter = 160"), std::string::npos) << VariableTreeText(globals);
    EXPECT_EQ(PlainMemoryLine(memory->savedLines[0]).substr(0, 11), "001000 00a0");
    ui.views.insert(ViewKind::Command);
    // Emptied so that the search below can match only the output of this command.
    ui.commandText.clear();
    docmd("x counter", 1);
    EXPECT_NE(ui.commandText.find("counter = 160"), std::string::npos) << ui.commandText;

    // A unit typed into the memory window: Globals shows it at once.
    MemoryWindowClick(*memory, 7 * memory->charWidth + 1, 1, 0, false);
    ASSERT_EQ(memory->caretMode, 2);
    // Four digits fill the two-byte unit: 0x0063 is 99, the value Globals must then show.
    for (char c : std::string("0063"))
        MemoryWindowChar(*memory, c);
    EXPECT_EQ(target.byte(0x1001), 0x63);
    EXPECT_NE(VariableTreeText(globals).find("counter = 99"), std::string::npos) << VariableTreeText(globals);
    ResetMemoryWindows();
    Tables().files = nullptr;
}

TEST_F(VariableWindows, LongFunctionNamesAreKeptBoundedAndAWindowThatCannotBeMadeSaysSo)
{
    // Longer than the limit on the stored name, so the stored copy is cut while the item's text
    // keeps all 400 characters. The refresh must still recognise the function despite that
    // difference.
    f.name = std::string(400, 'n');
    ToggleLocalsWindow();
    EXPECT_EQ(locals().functionName.size(), FUNCTION_NAME_LIMIT);
    step_to(f, 1);  // the same function: the tree is kept
    EXPECT_EQ(locals().rootItem->text, f.name + "()");
    // Closes the window, so that the next toggle is an attempt to open it.
    ToggleLocalsWindow();

    windows.refuse = true;
    ToggleLocalsWindow();
    // A refused window must not be left marked as open.
    EXPECT_FALSE(VariableWindow(VariableWindowKind::Locals).open);
    EXPECT_TRUE(logged("Box Error: Can't create Variable window for BROWSING"));
}

}  // namespace
