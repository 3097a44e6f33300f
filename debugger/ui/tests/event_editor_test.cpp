// The event editors' checks and commands, the replacement of an edited
// event, the events list's lines and the breakpoint file.
#include <gtest/gtest.h>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/event_editor.h"
#include "debugger/ui/model/printing.h"
#include "debugger/ui/model/source_selection.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/source_selection.h"
#include "debugger/ui/model/source_view.h"
#include "ui_fixture.h"

namespace {

// One row of the code editor table. A nullptr command or error stands for an expected empty
// string, so a row states either the command built or the message that refuses it.
struct CodeCase {
    const char* name;
    EventEditorFields fields;
    const char* command;
    const char* error;
};

// Fills only the place fields, in the order file, function, address, start, end. Count, action and
// watch keep the defaults of EventEditorFields unless with() sets them.
EventEditorFields fields(std::string file, std::string function, std::string address, std::string start = "",
                         std::string end = "")
{
    EventEditorFields f;
    f.file = std::move(file);
    f.function = std::move(function);
    f.address = std::move(address);
    f.start = std::move(start);
    f.end = std::move(end);
    return f;
}

// Takes the fields by value and hands them back, so a table row can wrap a fields() call and add
// the count, action and watch in one expression.
EventEditorFields with(EventEditorFields f, std::string count, std::string action, bool watch)
{
    f.count = std::move(count);
    f.action = std::move(action);
    f.watch = watch;
    return f;
}

class EventEditorTest : public UiTest {
protected:
    // The numbers in the order of Events(), so one comparison shows which events exist, how they
    // are ordered and that no extra one was made.
    std::vector<int> numbers() const
    {
        std::vector<int> n;
        for (const EventRecord& e : Events())
            n.push_back(e.number);
        return n;
    }
    // Points into the list Events() gives, so the loop must bind by reference; the address of a
    // copy would dangle. The tests look the event up again after each command instead of keeping
    // the pointer, and nullptr means no event has that number.
    const EventRecord* event(int number) const
    {
        for (const EventRecord& e : Events())
            if (e.number == number)
                return &e;
        return nullptr;
    }
};

}  // namespace

TEST_F(EventEditorTest, CodeEditorChecksAndCommands)
{
    // Without this symbol the TIMER row would be neither a symbol nor a number. A symbol goes into
    // the command as typed, while a numeric address gets an "@" before it.
    DefineSymbol("TIMER", 0x4040);
    const CodeCase cases[] = {
        {"nothing given", fields("", "", ""), nullptr, "Missing Specification"},
        {"address and file", fields("a.c", "", "0x8000"), nullptr, "Illegal Address AND File/Func Specification"},
        {"address and function", fields("", "main", "0x8000"), nullptr,
         "Illegal Address AND File/Func Specification"},
        {"address and start", fields("", "", "0x8000", "12"), nullptr, "Illegal Address AND Start/End Specification"},
        {"address and end", fields("", "", "0x8000", "", "12"), nullptr, "Illegal Address AND Start/End Specification"},
        {"end without start", fields("a.c", "", "", "", "20"), nullptr, "Missing START specification"},
        {"start without file or function", fields("", "", "", "12"), nullptr, "Missing File/Func Specification"},
        {"neither symbol nor number", fields("", "", "0x80zz"), nullptr, "Incorrect Address Specification"},
        {"number with trailing blank", fields("", "", "12 "), nullptr, "Incorrect Address Specification"},
        {"function whole", fields("*.*", "main", "", "12", "20"), "break  main():12:20 {}", nullptr},
        {"function, no lines", fields("", "main", ""), "break  main(): {}", nullptr},
        {"file and start", with(fields("a.c", "", "", "10"), "3", "", true), "watch /C:3 a.c:10 {}", nullptr},
        {"hexadecimal address", fields("", "", "0x8000"), "break  @0x8000 {}", nullptr},
        {"octal and binary addresses", fields("", "", "0b101"), "break  @0b101 {}", nullptr},
        {"debugger symbol", with(fields("", "", "TIMER"), "2", "print x", false), "break /C:2  TIMER {print x}",
         nullptr},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EventEditorCommand built = BuildCodeEventCommand(c.fields);
        // Both strings are compared in each row, so a refused row must also leave the command
        // empty and an accepted one must leave no message.
        EXPECT_EQ(built.error, c.error != nullptr ? c.error : "");
        EXPECT_EQ(built.command, c.command != nullptr ? c.command : "");
    }
    // A long function name and action are taken whole.
    const std::string name(2000, 'f'), action(3000, 'a');
    // The expected command is 7 + 2000 + 5 + 3000 + 1 = 5013 characters long, so a fixed buffer
    // shorter than that anywhere on the way would fail here.
    EventEditorCommand big = BuildCodeEventCommand(with(fields("", name, ""), "", action, false));
    EXPECT_EQ(big.command, "break  " + name + "(): {" + action + "}");
}

TEST_F(EventEditorTest, DataEditorCommands)
{
    // One set of fields serves the whole test, and each check sees what the earlier ones left. The
    // variable "v" stays until it is cleared for the last case.
    EventEditorFields f;
    f.variable = "v";
    f.count = "2";
    EXPECT_EQ(BuildDataEventCommand(f).command, "dbreak /T:A /C:2 v {}");
    f.count.clear();
    f.watch = true;
    f.action = "print v";
    EXPECT_EQ(BuildDataEventCommand(f).command, "dwatch /T:A  v {print v}");
    f.variable.clear();
    // An empty variable gives neither a command nor a message, unlike the code editor, which
    // answers empty fields with "Missing Specification".
    EventEditorCommand none = BuildDataEventCommand(f);
    EXPECT_TRUE(none.command.empty() && none.error.empty());
}

TEST_F(EventEditorTest, EditorChoiceAndHelpContexts)
{
    EventRecord data;
    data.eventClass = 'D';
    EventRecord time;
    time.eventClass = 'T';
    // Its class is left at the default, which must lead to the code editor, 805, because only 'D'
    // and 'T' are set apart here.
    EventRecord code;
    // A command id that names an editor wins over the event: 806 stays 806 even with a code event.
    // With id 0 the event's class decides, and an id that is no editor, such as 804, gives 0.
    EXPECT_EQ(EventEditorFor(805, nullptr), 805);
    EXPECT_EQ(EventEditorFor(806, &code), 806);
    EXPECT_EQ(EventEditorFor(0, &data), 806);
    EXPECT_EQ(EventEditorFor(0, &time), 807);
    EXPECT_EQ(EventEditorFor(0, &code), 805);
    EXPECT_EQ(EventEditorFor(804, nullptr), 0);
    EXPECT_EQ(EventEditorHelpContext(805), 20);
    EXPECT_EQ(EventEditorHelpContext(806), 21);
    EXPECT_EQ(EventEditorHelpContext(807), 22);
}

TEST_F(EventEditorTest, NewEventsAndTheirStatus)
{
    // A new suspended event is made, then suspended by its number.
    int first = ApplyEventEditorCommand("break  @0x4000 {}", 0, true, false);
    // The result is the new event's number, and 0 means that nothing was made. The second argument
    // 0 asks for a new event, and the third, true, for a suspended one.
    ASSERT_NE(first, 0);
    ASSERT_NE(event(first), nullptr);
    EXPECT_EQ(event(first)->enabled, 0);
    int second = ApplyEventEditorCommand("break /C:3  @0x4010 {print 1}", 0, false, false);
    ASSERT_NE(second, 0);
    EXPECT_EQ(event(second)->enabled, 1);
    EXPECT_EQ(event(second)->count, 3);
    EXPECT_EQ(event(second)->command, "print 1");
    // A command that makes nothing suspends nothing: the older event stays on.
    EXPECT_EQ(ApplyEventEditorCommand("break  nosuchfunction(): {}", 0, true, false), 0);
    EXPECT_EQ(event(second)->enabled, 1);
    // The refused command must not leave a partly made event behind, so the list holds just the
    // two numbers in the order they were made.
    EXPECT_EQ(numbers(), (std::vector<int>{first, second}));
}

TEST_F(EventEditorTest, ReplacingAnEditedEvent)
{
    int edited = ApplyEventEditorCommand("break  @0x4000 {}", 0, false, false);
    int other = ApplyEventEditorCommand("break  @0x4010 {}", 0, false, false);
    ASSERT_NE(edited, 0);
    // A replacement that fails leaves the edited event as it was.
    ApplyEventEditorCommand("break  nosuchfunction(): {}", edited, false, false);
    ASSERT_NE(event(edited), nullptr);
    // The key holds the event's address, so this shows that the failed replacement did not move
    // it.
    EXPECT_EQ(event(edited)->key, 0x4000u);
    EXPECT_EQ(numbers(), (std::vector<int>{edited, other}));
    // A new count at the same address changes the event in place.
    EXPECT_EQ(ApplyEventEditorCommand("break /C:4  @0x4000 {}", edited, true, false), edited);
    EXPECT_EQ(event(edited)->count, 4);
    // The third argument was true in that call, so the change in place also suspends the event
    // while it keeps its number.
    EXPECT_EQ(event(edited)->enabled, 0);
    // A new place makes a new event and only then removes the edited one.
    int moved = ApplyEventEditorCommand("watch  @0x4020 {}", edited, false, false);
    ASSERT_NE(moved, 0);
    // Should the new event carry the number of the one it replaces, a lookup by that number would
    // find the new event. In that case -1 is looked up instead.
    EXPECT_EQ(event(edited == moved ? -1 : edited), nullptr);
    ASSERT_NE(event(moved), nullptr);
    EXPECT_EQ(event(moved)->key, 0x4020u);
    // This comes from the verb: "watch" makes an event that does not stop, where the edited one
    // was a "break".
    EXPECT_EQ(event(moved)->nonStopping, 1);
    EXPECT_NE(event(other), nullptr);
    // On/off acts at once.
    ToggleEventActive(other);
    EXPECT_EQ(event(other)->enabled, 0);
    ToggleEventActive(other);
    EXPECT_EQ(event(other)->enabled, 1);
}

TEST_F(EventEditorTest, EventLinesAndBreakpointFile)
{
    DefineSymbol("TIMER", 0x4040);
    ASSERT_NE(ApplyEventEditorCommand("break /C:2  @0x4000 {print 1}", 0, false, false), 0);
    ASSERT_NE(ApplyEventEditorCommand("watch   TIMER {}", 0, true, false), 0);
    std::vector<std::string> texts;
    std::vector<std::string> painted;
    for (const EventRecord& e : Events()) {
        // With true the line has its leading colour code and closing newline; with false it is the
        // painted form, without either and with "At" for "at". The exact blanks matter too: "(on)
        // " ends in one and "(off)" does not.
        texts.push_back(EventLineText(e, true));
        painted.push_back(EventLineText(e, false));
    }
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "\x0F(1)  B at Absolute address: 0x4000  {print 1} (user) (count = 2, left = 2) (on) \n");
    EXPECT_EQ(painted[0], "(1)  B At Absolute address: 0x4000  {print 1} (user) (count = 2, left = 2) (on) ");
    EXPECT_EQ(texts[1], "\x0E(2)  W at: TIMER (0x4040)  {} (user) (count = 1, left = 1) (off)\n");
    EXPECT_EQ(EventListText(), texts[0] + texts[1]);

    SourceView* list = OpenEventsList();
    ASSERT_NE(list, nullptr);
    const std::string file = BreakpointFileText(*list);
    // The file is the heading followed by the list's lines with their newlines kept and only the
    // colour codes taken out.
    EXPECT_EQ(file, "\n\tEvents\n\n" + WithoutColourCodes(texts[0]) + WithoutColourCodes(texts[1]));
    ASSERT_TRUE(SaveEventList(*list, dir.file("list.bkp")));
    EXPECT_EQ(test_support::read_file(dir.file("list.bkp")), file);
    EXPECT_FALSE(SaveEventList(*list, dir.file("no/such/dir/list.bkp")));
    // Printing is a sequence of calls that remembers its place: true starts over and gives the
    // heading, then each false gives the next line without its newline. With two events the third
    // false has no value, which ends the print. Adding or reordering calls here shifts what the
    // later ones return.
    EXPECT_EQ(EventListPrintLine(true, *list), "\n\tEvents\n\n");
    EXPECT_EQ(EventListPrintLine(false, *list), WithoutColourCodes(texts[0].substr(0, texts[0].size() - 1)));
    EXPECT_TRUE(EventListPrintLine(false, *list).has_value());
    EXPECT_FALSE(EventListPrintLine(false, *list).has_value());
}

namespace {

// A printer that keeps its document's name and the rows it was given, and
// the views' seam that hands it out.
struct Printed {
    std::string document;
    std::vector<std::string> rows;
};
class RowPrinter : public PrintDevice {
public:
    explicit RowPrinter(Printed& out) : out_(out) {}
    bool BeginDocument(std::string_view name) override
    {
        out_.document = name;
        return true;
    }
    int PageHeight() override { return 600; }
    int LineHeight() override { return 10; }
    bool StartPage() override { return true; }
    void DrawLine(int y, std::string_view text) override
    {
        // Turns the height into a row count: y = 10 gives one row, y = 20 two, and a skipped
        // height leaves an empty row. A y under 10 would leave no row for back(), and a y that
        // starts over on a second page would cut the rows, so the printed list must fit one page
        // of 600 / 10 lines.
        out_.rows.resize(static_cast<size_t>(y / 10));
        out_.rows.back() = text;
    }
    bool EndPage() override { return true; }
    void EndDocument() override {}
    void AbortDocument() override {}

private:
    // A reference, because the printer belongs to whoever called ChoosePrinter and the results
    // must still be readable once it is destroyed.
    Printed& out_;
};
class PrinterViews : public SourceViewsUi {
public:
    Printed printed;
    std::unique_ptr<PrintDevice> ChoosePrinter() override { return std::make_unique<RowPrinter>(printed); }
};

}  // namespace

TEST_F(EventEditorTest, PrintOfTheEventsListPrintsItsLinesUnderItsHeading)
{
    // Print (121) of the events list: a document named for the list, the
    // heading's rows, then each event line without its colour codes; a
    // source view still prints as a source file.
    PrinterViews views;
    // The views object is local to the test, so the pointer is set back to nullptr at the end,
    // before the object goes out of scope.
    SetViewsUi(&views);
    ASSERT_NE(ApplyEventEditorCommand("break  @0x4000 {}", 0, false, false), 0);
    SourceView* list = OpenEventsList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(SourceViewCommand(*list, 121));
    EXPECT_EQ(views.printed.document, " Printing BREAKPOINTS");
    // The heading's leading newline shows as the empty first row. The blank line that follows
    // "Events" in the saved file has no row here.
    EXPECT_EQ(views.printed.rows,
              (std::vector<std::string>{"", "\tEvents", "(1)  B at Absolute address: 0x4000  {} (user) (count = 1, left = 1) (on) "}));
    SetViewsUi(nullptr);
}

TEST(EventListText, ColourCodesRemoved)
{
    // Codes 0x01 and 0x15 take the character after them along, so "B" and "C" vanish too, while
    // 0x0E, 0x0F and 0x1A go alone. The last row has 0x01 at the very end, with nothing after it
    // to take. The literals are split because a hexadecimal escape would swallow the B or C as
    // further digits.
    const struct {
        std::string line, plain;
    } cases[] = {
        {"\x0F(1) x", "(1) x"},
        {"a\x01" "Bb", "ab"},
        {"a\x15" "Cb\x1A", "ab"},
        {"\x0E\x0E", ""},
        {"tail\x01", "tail"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithoutColourCodes(c.line), c.plain);
}

namespace {

// The views' window layer, recording the popups asked for and the views
// activated.
class RecordingViews : public SourceViewsUi {
public:
    std::vector<ViewPopup> popups;
    int activated = 0;
    void ShowPopup(SourceView&, ViewPopup popup, bool) override { popups.push_back(popup); }
    void ActivateView(SourceView&) override { ++activated; }
};

}  // namespace

TEST_F(EventEditorTest, TheEventsListFollowsTheEventsAndIsOpenedOnce)
{
    // Starts with no list open, so that the first OpenEventsList makes one and the second has it
    // to find.
    ResetSourceViews();
    RecordingViews views;
    SetViewsUi(&views);
    docmd("break @0x4000", 1);
    docmd("break @0x4010", 1);
    ASSERT_EQ(Events().size(), 2u);
    SourceView* list = OpenEventsList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->text.has_value());
    EXPECT_EQ(*list->text, EventListText());
    // Browse again raises the list open instead of opening a second one.
    EXPECT_EQ(OpenEventsList(), list);
    // One activation after two calls: the first opening does not count, only the raise does.
    EXPECT_EQ(views.activated, 1);
    // A right click on the first row opens the list's own popup, whose
    // "&Show" is greyed for an address event.
    HandleSourceClick(*list, {0, 0}, {0, 0}, ClickKind::RightClick, 0);
    ASSERT_EQ(views.popups, std::vector<ViewPopup>{ViewPopup::EventList});
    // Checked both ways: row 808 must be greyed and no other row may be.
    for (const MenuRow& row : EventListPopupRows())
        EXPECT_EQ((row.flags & MENU_GREYED) != 0, row.id == 808) << row.text;
    // Its "&Delete": the list shows the event left.
    SourceViewCommand(*list, 802);
    // The right click above also chose the row that the command acts on, so the event at 0x4000
    // goes and the one at 0x4010 stays.
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(*list->text, EventListText());
    EXPECT_EQ(list->text->find("0x4000"), std::string::npos) << *list->text;
    // A breakpoint typed afterwards is added to it, one suspended is shown so.
    docmd("break @0x4020", 1);
    ASSERT_EQ(Events().size(), 2u);
    // Takes the number of the breakpoint just set, so the test does not depend on how numbers are
    // given out after a delete.
    docmd(("break /s " + std::to_string(GetLastBkptNum())).c_str(), 1);
    EXPECT_EQ(*list->text, EventListText());
    EXPECT_NE(list->text->find("0x4020"), std::string::npos) << *list->text;
    EXPECT_NE(list->text->find("(off)"), std::string::npos) << *list->text;
    ResetSourceViews();
    SetViewsUi(nullptr);
}

TEST_F(EventEditorTest, AClickedRowOfTheEventsListIsDrawnOnItsEventsStateColour)
{
    ResetSourceViews();
    RecordingViews views;
    SetViewsUi(&views);
    docmd("break @0x4000", 1);
    docmd("break @0x4010", 1);
    docmd("break /s 2", 1);
    SourceView* list = OpenEventsList();
    ASSERT_NE(list, nullptr);
    // A made-up colour, so that finding it in the cells below shows it was taken from the list.
    list->textColour = 0x123456;
    list->visibleColumns = 100;
    const DisplaySettings& d = TheDisplaySettings();
    // Makes a new paint context on each call, so a row is drawn from the selection and event
    // states of that moment.
    auto row = [&](int line) { return RowCells(*list, line, MakePaintContext(*list)); };
    auto text_of = [](const std::vector<Cell>& cells) {
        std::string t;
        for (const Cell& c : cells)
            t += c.ch;
        return t;
    };
    // Each row, the active (1) and the suspended (2) event, on its state's
    // background once clicked: the painted line in the list's text colour,
    // blanks to the window's right edge; the other row as before.
    struct Case {
        int line;
        uint32_t background;
    } cases[] = {{1, d.bkptOn}, {2, d.bkptOff}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The click counts rows from 0 and RowCells from 1, hence the c.line - 1.
        HandleSourceClick(*list, {0, c.line - 1}, {0, c.line - 1}, ClickKind::RightClick, 0);
        const std::vector<Cell> cells = row(c.line);
        // One cell more than the 100 visible columns, so the background reaches the window's right
        // edge.
        ASSERT_EQ(cells.size(), 101u);
        // The 32 characters stop after "0x40", before the digits that differ between 0x4000 and
        // 0x4010, so one text fits both rows.
        EXPECT_EQ(text_of(cells).substr(0, 32), "(" + std::to_string(c.line) + ")  B At Absolute address: 0x40");
        for (const Cell& cell : cells) {
            EXPECT_EQ(cell.bg, c.background);
            EXPECT_EQ(cell.fg, 0x123456u);
        }
        // Swaps the two rows: 3 - 1 = 2 and 3 - 2 = 1. The row not clicked keeps the list's
        // lower-case "at" and the plain background.
        const int other = 3 - c.line;
        EXPECT_EQ(text_of(row(other)).substr(0, 11), "(" + std::to_string(other) + ")  B at A");
        EXPECT_EQ(row(other).front().bg, MakePaintContext(*list).background);
    }
    // Switched on, the selected row takes the active colour.
    docmd("break /a 2", 1);
    // Row 2 was clicked last and is still selected, so its background must go from bkptOff to
    // bkptOn without another click.
    EXPECT_EQ(row(2).front().bg, d.bkptOn);
    ResetSourceViews();
    SetViewsUi(nullptr);
}
