// The list windows without a display: their text's measure, the items and
// words a click finds, what a click does in each kind of list, the line
// overwrite, closing; and the interrupt vector names.
#include <gtest/gtest.h>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/events.h"
#include "debugger/ui/model/event_edit_hook.h"
#include "debugger/ui/model/list_windows.h"
#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/source_selection.h"
#include "ui_fixture.h"

namespace {

class RecordingLists : public ListWindowsUi {
public:
    std::vector<std::string> log;
    bool fail = false;
    bool CreateListWindowWindow(ListWindow& list) override
    {
        log.push_back("create " + list.title);
        return !fail;
    }
    void DestroyListWindowWindow(ListWindow& list) override { log.push_back("destroy " + list.title); }
    void ListChanged(ListWindow& list) override { log.push_back("changed " + list.title); }
    void ShowSymbolPopup(ListWindow&, int x, int y) override
    {
        log.push_back("popup " + std::to_string(x) + "," + std::to_string(y));
    }
    int ShowInterruptDialog(const std::vector<std::string>& lines) override
    {
        shown = lines;
        return 1;
    }
    std::vector<std::string> shown;
};

class ListWindowTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetListWindowsUi(&lists);
        TheListActions() = {};
    }
    void TearDown() override
    {
        CloseListWindows();
        TheListActions() = {};
        SetListWindowsUi(nullptr);
        UiTest::TearDown();
    }
    ListWindow* make(int kind, std::string text, std::string name = "")
    {
        ListWindow* list = CreateListWindow(kind == LIST_HOSTED ? "Function Browser" : "Symbols", kind,
                                            kind == LIST_HOSTED ? LIST_FUNCTIONS : 0, name);
        StartTextBuffer(list->view, 1024);
        AppendBufferStrings(list->view, {text});
        list->view.lineHeight = 10;
        list->view.charWidth = 5;
        ListTextLoaded(*list, 0);
        return list;
    }
    RecordingLists lists;
};

// A function list line: a tagged file name (its blank kept), a field of
// five bytes, a coloured tagged function, a plain word.
const std::string line1 = "\x15" "Fmy file.c\x1A \x16" "12345 \x01\x05\x15Vcount\x1A\x01\x01 printf\n";
const std::string line2 = "\tx\n";

TEST_F(ListWindowTest, MeasureHasNoLineNumbersAndCodesTakeNoColumn)
{
    ListWindow* list = make(LIST_HOSTED, line1 + line2 + "abc\n");
    // "my file.c" 9 + blank + 5 field bytes + blank + "count" + blank + "printf".
    EXPECT_EQ(list->view.widestLine, 9 + 1 + 5 + 1 + 5 + 1 + 6);
    EXPECT_EQ(list->view.width, list->view.widestLine);
    EXPECT_EQ(list->view.lineCount, 3);
    EXPECT_EQ(list->view.topLine, 0);
    ListTextLoaded(*list, 7);
    EXPECT_EQ(list->view.topLine, 4);
    EXPECT_EQ(lists.log.front(), "create Function Browser");
    EXPECT_EQ(lists.log.back(), "changed Function Browser");
}

TEST_F(ListWindowTest, HitsOfAClick)
{
    ListWindow* list = make(LIST_HOSTED, line1 + line2 + "\x15Sa b\x1A\n");
    struct Case {
        int line, column;
        ListHit::Kind kind;
        std::string text;
    } cases[] = {
        {1, 0, ListHit::Item, "Fmy file.c"},
        {1, 3, ListHit::Item, "Fmy file.c"},  // a blank keeps an F item open
        {1, 8, ListHit::Item, "Fmy file.c"},
        {1, 9, ListHit::Nothing, ""},          // the blank after the item
        {1, 12, ListHit::Word, "12345"},       // the field is drawn, not an item
        {1, 16, ListHit::Item, "Vcount"},
        {1, 21, ListHit::Nothing, ""},
        {1, 24, ListHit::Word, "printf"},
        {1, 40, ListHit::Nothing, ""},         // past the line
        {2, 1, ListHit::Nothing, ""},          // inside the tab
        {2, 4, ListHit::Word, "x"},
        {3, 0, ListHit::Item, "Sa b"},
        {3, 1, ListHit::Nothing, ""},          // a blank closes an S item
        {3, 2, ListHit::Word, "b"},
        {9, 0, ListHit::Nothing, ""},          // past the text
    };
    for (const Case& c : cases) {
        ListHit hit = ListHitAt(*list, c.line, c.column);
        EXPECT_EQ(hit.kind, c.kind) << c.line << ":" << c.column;
        EXPECT_EQ(hit.text, c.text) << c.line << ":" << c.column;
    }
}

TEST_F(ListWindowTest, ClicksActByKindOfList)
{
    std::vector<std::string> opened;
    TheStatusBar().exists = true;
    ListWindow* functions = make(LIST_HOSTED, line1 + "while\n");
    // Without the lists' own actions a file item opens a browser on it (the
    // file is not there: a box), another item shows in the status bar.
    ListWindowClick(*functions, 16 * 5, 0, 0);
    EXPECT_EQ(TheStatusBar().texts[0], "count");
    // The lists' action takes the item, with the point and keys.
    TheListActions().openSelection = [&](std::string_view item, ListWindow&, int x, int y, int keys) {
        opened.push_back(std::string(item) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                         std::to_string(keys));
    };
    ListWindowClick(*functions, 2 * 5 + 4, 3, 1);
    EXPECT_EQ(opened, std::vector<std::string>{"Fmy file.c 14,3 1"});
    // Words: a library function and a keyword show their help.
    ListWindowClick(*functions, 25 * 5, 0, 0);
    EXPECT_TRUE(logged("MessageDialog Library Function"));
    ListWindowClick(*functions, 5, 10, 0);
    EXPECT_TRUE(logged("ShowHelpPage c kw-while"));

    // In the symbols list a symbol name opens the assembler popup at the point.
    DefineSymbol("_start", 0x4000);
    ListWindow* symbols = make(LIST_SYMBOLS, "_start 0x4000\nnone\n");
    ListWindowClick(*symbols, 7, 2, 0);
    EXPECT_EQ(lists.log.back(), "popup 7,2");
    const size_t before = lists.log.size();
    ListWindowClick(*symbols, 7, 12, 0);  // no symbol of that name
    EXPECT_EQ(lists.log.size(), before);
}

TEST_F(ListWindowTest, CommandsOverwriteAndClosing)
{
    std::vector<int> commands;
    ListWindow* functions = make(LIST_HOSTED, "abcdef\nxy\n");
    ListWindow* symbols = make(LIST_SYMBOLS, "s\n");
    // Save and Print belong to hosted lists; the popup's commands to any.
    TheListActions().command = [&](ListWindow&, int id) { commands.push_back(id); };
    for (int id : {118, 121, 920, 939, 940, 941, 943, 944, 13005})
        ListWindowCommand(*functions, id);
    for (int id : {118, 121, 930})
        ListWindowCommand(*symbols, id);
    EXPECT_EQ(commands, (std::vector<int>{118, 121, 920, 939, 941, 943, 930}));

    // The start of a line is overwritten, never past its end.
    OverwriteListLine(*functions, 1, "XY");
    OverwriteListLine(*functions, 2, "12345");
    OverwriteListLine(*functions, 3, "zz");
    EXPECT_EQ(*functions->view.text, "XYcdef\n12\n");

    EXPECT_EQ(ListWindows().size(), 2u);
    CloseListWindows();
    EXPECT_TRUE(ListWindows().empty());
    EXPECT_EQ(lists.log.back(), "destroy Symbols");
    // A window that cannot be made leaves no record.
    lists.fail = true;
    EXPECT_EQ(CreateListWindow("Map", LIST_MAP, 0, ""), nullptr);
    EXPECT_TRUE(ListWindows().empty());
}

TEST_F(ListWindowTest, InterruptNames)
{
    std::string many;
    for (int i = 0; i < 128; ++i)
        many += std::to_string(i) + " v" + std::to_string(i) + "\n";
    dir.write("ok.int", "; vectors\n\n0x3E timer overflow\r\n010\tx\n12\n" + many.substr(0, many.size() - 30));
    dir.write("full.int", "; comment\n\n\r\n" + many);
    dir.write("over.int", many + "128 one too many\n");

    ASSERT_NE(LoadInterrupts(dir.file("full.int")), nullptr);
    EXPECT_EQ(InterruptNames().size(), 128u);
    ASSERT_NE(LoadInterrupts(dir.file("ok.int")), nullptr);
    const std::vector<InterruptName>& names = InterruptNames();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0].vector, 62u);
    EXPECT_EQ(names[0].description, "timer overflow");
    EXPECT_EQ(names[1].vector, 8u);
    EXPECT_EQ(names[1].description, "x");
    EXPECT_EQ(names[2].vector, 12u);
    EXPECT_EQ(names[2].description, "");
    const size_t kept = names.size();

    // 129 vectors are refused and the list stays; so does a missing file.
    EXPECT_EQ(LoadInterrupts(dir.file("over.int")), nullptr);
    EXPECT_TRUE(logged("Box Interrupts: Too Many Interrupts (Max 128)"));
    EXPECT_EQ(LoadInterrupts(dir.file("none.int")), nullptr);
    EXPECT_TRUE(logged("Box Can't open INTERRUPT file : " + dir.file("none.int")));
    EXPECT_EQ(InterruptNames().size(), kept);

    EXPECT_EQ(ShowInterrupts(), 1);
    ASSERT_EQ(lists.shown.size(), kept);
    EXPECT_EQ(lists.shown[0], "0x3e timer overflow");
    EXPECT_EQ(lists.shown[1], "0x8 x");
}

}  // namespace

namespace {

// "&Edit" of the events list goes to the event editor's hook; without one,
// to the frame's breakpoint dialog entry with the event named.
TEST_F(ListWindowTest, EditOfAnEventGoesToTheEditorHook)
{
    EventRecord event;
    event.number = 7;
    TheStatusBar().exists = true;
    TheSourceSelection().selectedEvent = &event;
    BreakpointPopupCommand(803);
    EXPECT_TRUE(logged("OpenBreakpointDialog 803"));
    EXPECT_EQ(TheStatusBar().texts[0], "Event 7");
    std::vector<int> edited;
    TheEventEditor() = [&](const EventRecord& e) { edited.push_back(e.number); };
    ui.log.clear();
    BreakpointPopupCommand(803);
    TheEventEditor() = nullptr;
    TheSourceSelection().selectedEvent = nullptr;
    EXPECT_EQ(edited, std::vector<int>{7});
    EXPECT_FALSE(logged("OpenBreakpointDialog 803"));
}

}  // namespace
