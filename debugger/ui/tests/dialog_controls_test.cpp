// The dialogs' edit filters, the go and step dialogs, the message dialog,
// the menu help texts and the text search.
#include <map>

#include "debugger/target/target_host.h"
#include "debugger/ui/model/custom_controls.h"
#include "debugger/ui/model/frame_target_host.h"
#include "debugger/ui/model/go_step_dialogs.h"
#include "debugger/ui/model/menu_help.h"
#include "debugger/ui/model/message_dialog.h"
#include "debugger/ui/model/source_view.h"
#include "debugger/ui/model/text_search.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {
// Tests that touch the search records or the message dialog runner use this fixture, because both
// outlive a single test. They are cleared before the base fixture takes the rest down.
class DialogsTest : public UiTest {
protected:
    void TearDown() override
    {
        // SearchDialogAndMenu keys its record by the address of a local variable. A record left
        // behind could match another test's window at the same address.
        ForgetSearchRecords();
        SetMessageDialogRunner({});
        UiTest::TearDown();
    }
};
}  // namespace

// Each class is checked one character at a time. A character in neither string, such as 'X' for
// HexEdit, is not covered.
TEST(EditFilters, TypedCharacters)
{
    struct Case {
        EditClass kind;
        const char* accepted;
        const char* refused;
    };
    // MaskEdit takes '?' on top of the hexadecimal characters, while GenEdit takes '$' and '%' but
    // refuses '?'. ReadEdit refuses even backspace, so its text can't be shortened by typing.
    const Case cases[] = {
        {EditClass::HexEdit, "0x1FaAf9\b\t\r", "g?$%-G z"},
        {EditClass::MaskEdit, "0x1F?Xx\b", "g$%"},
        {EditClass::GenEdit, "$%Xx09af\b", "?gG-"},
        {EditClass::NumEdit, "0123456789\b\x7f", "xXaF-+ ."},
        {EditClass::ReadEdit, "", "a0\b"},
    };
    for (const Case& c : cases) {
        // The loop ends at the NUL, so ReadEdit's empty string checks nothing here. The cast keeps
        // a char from reaching the filter as a negative number.
        for (const char* p = c.accepted; *p != '\0'; ++p)
            EXPECT_TRUE(EditAccepts(c.kind, static_cast<unsigned char>(*p)))
                << EditClassName(c.kind) << " refuses " << int(*p);
        for (const char* p = c.refused; *p != '\0'; ++p)
            EXPECT_FALSE(EditAccepts(c.kind, static_cast<unsigned char>(*p)))
                << EditClassName(c.kind) << " accepts " << *p;
        // A character code above the ASCII range is refused by every class in the table.
        EXPECT_FALSE(EditAccepts(c.kind, 0xE9));
        EditClass back{};
        // The result is asserted before the value is compared: a failed lookup that left back at
        // its zero value could otherwise pass for the class with that value.
        ASSERT_TRUE(EditClassFromName(EditClassName(c.kind), back));
        EXPECT_EQ(back, c.kind);
    }
    EditClass none{};
    EXPECT_FALSE(EditClassFromName("EDIT", none));
}

TEST(EditFilters, PastedText)
{
    int refused = 0;
    // 'x' and the newline are dropped and the rest closes up, so "4x0\n2" gives "402" with 2
    // refused. The next call reports 0, so the count is set afresh by each call and doesn't add
    // up.
    EXPECT_EQ(FilterEditText(EditClass::NumEdit, "4x0\n2", &refused), "402");
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(FilterEditText(EditClass::HexEdit, "0x8000", &refused), "0x8000");
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(FilterEditText(EditClass::ReadEdit, "text", &refused), "");
    EXPECT_EQ(refused, 4);
}

TEST(GoStepDialogs, Resources)
{
    // Several commands can share a resource: 212 and 213 both give STEPTOFN, 201 and 202 both give
    // GOEDIT. What sets such commands apart is the text built later, "go" or "step".
    const std::pair<int, const char*> cases[] = {{202, "GOEDIT"}, {206, "STEPEDIT"}, {212, "STEPTOFN"},
                                                 {213, "STEPTOFN"}, {201, "GOEDIT"}};
    for (auto [command, name] : cases)
        EXPECT_STREQ(GoStepResourceName(GoStepResourceFor(command)), name) << command;
    EXPECT_STREQ(GoStepCaption(GoStepResource::GoEdit), "Go Editor");
    EXPECT_STREQ(GoStepCaption(GoStepResource::StepToFunction), "Step Editor");
    EXPECT_TRUE(GoStepHasControl(GoStepResource::GoEdit, GS_ADDRESS));
    EXPECT_FALSE(GoStepHasControl(GoStepResource::GoEdit, GS_COUNT));
    EXPECT_FALSE(GoStepHasControl(GoStepResource::GoEdit, GS_ASSEMBLER));
    EXPECT_FALSE(GoStepHasControl(GoStepResource::StepEdit, GS_ADDRESS));
    EXPECT_FALSE(GoStepHasControl(GoStepResource::StepToFunction, GS_LINE));
    GoStepDialogModel m(212);
    // Field gives nullptr for a control the command's resource lacks, so a caller must check the
    // pointer before writing through it.
    EXPECT_EQ(m.Field(GS_LINE), nullptr);
    EXPECT_NE(m.Field(GS_FUNCTION), nullptr);
}

// The fields as the user fills them (in order), then "&Ok": a message, or
// the command built.
TEST(GoStepDialogs, OkAndCommandTexts)
{
    struct Case {
        int command;
        // The order matters, since a later edit can empty an earlier field: address then line ends
        // as "go :40", line then address as "go @0x8000".
        std::vector<std::pair<int, const char*>> typed;
        bool assembler;
        const char* message;  // nullptr: the dialog ends
        const char* command_text;
    };
    // A line wins over a count, and a count over file and function, so a.c, f and 5 give "step 5".
    // With both file and function, the function alone is named: "go f():". An address can't be
    // joined with either of them. Addresses follow C prefixes, so "017" passes as octal while "09"
    // is refused because 9 is no octal digit.
    const Case cases[] = {
        {212, {{GS_FUNCTION, "main"}}, false, nullptr, "go main():12"},
        {213, {{GS_FUNCTION, "main"}}, true, nullptr, "istep main():12"},
        {213, {{GS_FUNCTION, "nowhere"}}, false, nullptr, "step nowhere():"},
        {212, {{GS_FILE, "module.c"}}, false, "Missing Specification", nullptr},
        {206, {{GS_FILE, "module.c"}, {GS_LINE, "40"}}, true, nullptr, "istep module.c:40"},
        {206, {{GS_FILE, "module.c"}, {GS_LINE, "40"}}, false, nullptr, "step module.c:40"},
        {206, {{GS_FILE, "a.c"}, {GS_FUNCTION, "f"}, {GS_COUNT, "5"}}, false, nullptr, "step 5"},
        {206, {{GS_COUNT, "5"}, {GS_LINE, "7"}}, false, nullptr, "step :7"},
        {206, {}, false, "Missing Specification", nullptr},
        {202, {{GS_ADDRESS, "0x8000"}}, false, nullptr, "go @0x8000"},
        {202, {{GS_ADDRESS, "0b101"}}, false, nullptr, "go @0b101"},
        {202, {{GS_ADDRESS, "017"}}, false, nullptr, "go @017"},
        {202, {{GS_FUNCTION, "main"}, {GS_LINE, "40"}}, false, nullptr, "go main():40"},
        {202, {{GS_LINE, "40"}}, false, nullptr, "go :40"},
        {202, {{GS_FILE, "m.c"}}, false, nullptr, "go m.c:"},
        {202, {{GS_FILE, "m.c"}, {GS_FUNCTION, "f"}}, false, nullptr, "go f():"},
        {202, {{GS_ADDRESS, "0x8000"}, {GS_LINE, "40"}}, false, nullptr, "go :40"},
        {202, {{GS_LINE, "40"}, {GS_ADDRESS, "0x8000"}}, false, nullptr, "go @0x8000"},
        {202, {{GS_ADDRESS, "0x8000"}, {GS_FILE, "m.c"}}, false, "Conflicting Specification", nullptr},
        {202, {{GS_ADDRESS, "0x8000"}, {GS_FUNCTION, "f"}}, false, "Conflicting Specification", nullptr},
        {202, {{GS_ADDRESS, "0x80g0"}}, false, "Wrong Address Specification", nullptr},
        {202, {{GS_ADDRESS, "main"}}, false, "Wrong Address Specification", nullptr},
        {202, {{GS_ADDRESS, "09"}}, false, "Wrong Address Specification", nullptr},
        {202, {}, false, "Missing Specification", nullptr},
    };
    // Only "main" has a first line, 12. For another name the empty result leaves the text ending
    // after the colon, as in "step nowhere():".
    const FunctionFirstLine lines = [](const std::string& name) -> std::optional<uint32_t> {
        if (name == "main")
            return 12u;
        return std::nullopt;
    };
    for (const Case& c : cases) {
        // A fresh model for each case, so no field or assembler setting carries over.
        GoStepDialogModel m(c.command);
        std::string what = std::to_string(c.command);
        for (auto [control, text] : c.typed) {
            // The text goes through UserEdited and not straight into the field, because only a
            // user edit empties the fields it excludes.
            m.UserEdited(control, text);
            what += " " + std::to_string(control) + "=" + text;
        }
        if (c.assembler)
            m.ToggleAssembler();
        // Ok checks the fields first. The command is built only when it returns no message.
        std::optional<std::string> message = m.Ok();
        if (c.message != nullptr) {
            // The fallback makes a dialog that ended unexpectedly show up as "(ends)" in the
            // failure, instead of reading an empty optional.
            EXPECT_EQ(message.value_or("(ends)"), c.message) << what;
            continue;
        }
        // The message is read only when the assertion fails, which is just when the optional holds
        // one.
        ASSERT_FALSE(message) << what << ": " << *message;
        EXPECT_EQ(BuildGoStepCommand(m, lines), c.command_text) << what;
    }
}

// The exclusion works both ways: the field edited last keeps its text and the other one is
// emptied.
TEST(GoStepDialogs, LineExcludesAddressAndCount)
{
    GoStepDialogModel go(202);
    go.UserEdited(GS_ADDRESS, "0x8000");
    go.UserEdited(GS_LINE, "4");
    EXPECT_EQ(go.address, "");
    go.UserEdited(GS_ADDRESS, "0x9000");
    EXPECT_EQ(go.line, "");
    // A text the program puts into a field is no user edit.
    *go.Field(GS_LINE) = "5";
    // The line now holds "5" as well, yet the address stays: a direct write through Field skips
    // the exclusion that UserEdited applies.
    EXPECT_EQ(go.address, "0x9000");
    GoStepDialogModel step(206);
    step.UserEdited(GS_COUNT, "3");
    step.UserEdited(GS_LINE, "9");
    EXPECT_EQ(step.count, "");
    // The file and function fields leave the others alone.
    step.UserEdited(GS_FILE, "a.c");
    EXPECT_EQ(step.line, "9");
    // The dialog of command 213 has no line control, so an edit sent to it must leave the model's
    // line empty.
    GoStepDialogModel to(213);
    to.UserEdited(GS_LINE, "9");
    EXPECT_EQ(to.line, "");
}

TEST(MessageDialog, TextCodes)
{
    // Colour code 1 + index selects entry index + 2; indexes whose entry
    // lies past the 19-entry table count as 1.
    const std::pair<unsigned char, int> colours[] = {{0, 2}, {5, 7}, {16, 18}, {17, 3}, {18, 3}, {19, 3}, {255, 3}};
    // Index 16 gives 18, the last entry. Index 17 would give 19, so it is treated as 1 and gives 1
    // + 2 = 3.
    for (auto [index, entry] : colours)
        EXPECT_EQ(MessageColourEntry(index), entry) << int(index);
    // The literal is split after \x05 because the compiler would read the 'c' and 'd' that follow
    // as more hexadecimal digits of the escape. The codes \x13 and \x16 leave no text, and neither
    // does the byte after each, so only "e" remains of the second line.
    std::vector<MessageLine> lines = ParseMessageText("ab\x01\x05" "cd\n\x13X" "e\x16" "\x01\n\x01");
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(lines[0].size(), 2u);
    EXPECT_EQ(lines[0][0].colourEntry, -1);
    EXPECT_EQ(lines[0][0].text, "ab");
    EXPECT_EQ(lines[0][1].colourEntry, 7);
    EXPECT_EQ(lines[0][1].text, "cd");
    EXPECT_EQ(MessageLineText(lines[1]), "e");
    // A colour holds across a line break: the 7 chosen in the first line still applies to the "e"
    // in the second.
    EXPECT_EQ(lines[1][0].colourEntry, 7);
    // The text ends in a colour code without its index byte. That adds no text, and the line
    // itself still counts.
    EXPECT_EQ(MessageLineText(lines[2]), "");
}

// The expected values are written as the sums they come from, with the integer divisions rounding
// down.
TEST(MessageDialog, Layout)
{
    MessageMetrics m;
    m.lineWidths = {100, 300, 50};
    m.lineHeight = 14;
    m.frameWidth = 4;
    m.iconWidth = 32;
    m.resourceWidth = 200;
    m.resourceHeight = 90;
    m.buttonWidth = 60;
    m.buttonY = 50;
    MessageLayout one = LayoutMessageDialog(m, false, false);
    // The widest line, 300, sets the width, with two frames of 4 and a margin of 40 added: 348.
    EXPECT_EQ(one.width, 300 + 8 + 40);
    // The resource already has room for one line, so three lines add two line heights, 28. The
    // button moves down by the same 28.
    EXPECT_EQ(one.height, 90 + 2 * 14);
    EXPECT_EQ(one.buttonY, 50 + 2 * 14);
    EXPECT_EQ(one.okX, (348 - 60) / 2 - 5);
    // The space left over is halved, then half the margin added: (348 - 340) / 2 + 20 = 24.
    EXPECT_EQ(one.textX, (348 - 300 - 40) / 2 + 20);
    MessageLayout two = LayoutMessageDialog(m, true, true);
    // The icon widens the dialog by its own 32 and a gap of 20, giving 400.
    EXPECT_EQ(two.width, 348 + 52);
    // Two buttons share the free 280 in thirds: 280 / 3 = 93, less 5, puts OK at 88. The second
    // one starts from the middle, 200 + 46 - 5 = 241.
    EXPECT_EQ(two.okX, (400 - 120) / 3 - 5);
    EXPECT_EQ(two.moreX, 200 + (400 - 120) / 6 - 5);
    EXPECT_EQ(two.textX, (400 - 32 - 300 - 40) / 2 + 32 + 20);
    // A short text keeps the resource's width.
    m.lineWidths = {10};
    // 10 + 8 + 40 is only 58, so the resource's 200 is the lower limit.
    EXPECT_EQ(LayoutMessageDialog(m, false, false).width, 200);
    EXPECT_EQ(LayoutMessageDialog(m, false, false).height, 90);
}

TEST(MessageDialog, PiecesJoined)
{
    std::string seen;
    // The runner holds a reference to seen, so it has to be removed before this test ends; there
    // is no fixture here to do it.
    SetMessageDialogRunner([&seen](bool, bool two, std::string_view caption, std::string_view text) {
        seen = std::string(caption) + "|" + std::string(text);
        return two ? 1 : 0;
    });
    EXPECT_EQ(MyMultMessShow(true, true, "Help", {"a ", "b", "\nc"}), 1);
    EXPECT_EQ(seen, "Help|a b\nc");
    SetMessageDialogRunner({});
    // With no runner set the result is 0, even for a dialog with two buttons.
    EXPECT_EQ(RunMessageDialog(false, true, "", "x"), 0);
}

TEST_F(DialogsTest, MenuHelpTexts)
{
    EXPECT_EQ(MenuHelpRows().size(), 129u);
    CreateStatusBar(true);
    // Texts are compared exactly, with their spaces and spelling. A number without a row gets "
    // Command ", as 999 and 0 show.
    const std::pair<int, const char*> cases[] = {
        {101, " Load Program "},
        {360, " Browse Memory (Code or Data) "},  // the first of two rows
        {462, "Set Hexaecimal Format "},
        {19953, " Target Specific Options"},
        {14000, " Goto Varnel Web Site "},
        {999, " Command "},
        {0, " Command "},
    };
    for (auto [number, text] : cases)
        EXPECT_STREQ(MenuHelpText(number), text) << number;
    // The second member is the menu number. The same 202 with the first member true gets " Command
    // " and not the item's help.
    MenuSelectStatus({false, 202});
    EXPECT_EQ(TheStatusBar().texts[0], " Go Until a Condition is Met ");
    MenuSelectStatus({true, 202});
    EXPECT_EQ(TheStatusBar().texts[0], " Command ");
    // Nothing while the target runs, nor when the target layer has a text.
    TheFrameServices().windows.running = true;
    // The bar still holds " Command " from the step before. Had this call written anything for
    // 101, " Load Program " would stand there.
    MenuSelectStatus({false, 101});
    EXPECT_EQ(TheStatusBar().texts[0], " Command ");
    TheFrameServices().windows.running = false;
    // The hook returns true when the target layer has taken the number over, which holds back the
    // text for 101.
    SetTargetMenuHelp([](int number) { return number == 101; });
    MenuSelectStatus({false, 101});
    EXPECT_EQ(TheStatusBar().texts[0], " Command ");
    // The hook is removed here so that it stays in place no longer than needed. The last check
    // shows that the text comes back.
    SetTargetMenuHelp(nullptr);
    MenuSelectStatus({false, 101});
    EXPECT_EQ(TheStatusBar().texts[0], " Load Program ");
}

TEST(TextSearch, Lines)
{
    const std::vector<std::string> text = {"int a; int b;", "", "x = a + a;", "return a;"};
    // Lines count from 1, and a number outside the text gives an empty string.
    auto line = [&text](int n) { return n >= 1 && n <= int(text.size()) ? text[size_t(n - 1)] : std::string(); };
    struct Step {
        int direction;
        SearchResult result;
        int line, column;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a", {{SEARCH_DOWN, SearchResult::Found, 1, 4}, {SEARCH_DOWN, SearchResult::Found, 3, 4},
               {SEARCH_DOWN, SearchResult::Found, 3, 8}, {SEARCH_DOWN, SearchResult::Found, 4, 7},
               // after the last match: not found, the match kept
               {SEARCH_DOWN, SearchResult::NotFound, 4, 7},
               // up: the occurrence directly left of the match, then earlier lines
               {SEARCH_UP, SearchResult::Found, 3, 8}, {SEARCH_UP, SearchResult::Found, 3, 4},
               {SEARCH_UP, SearchResult::Found, 1, 4}, {SEARCH_UP, SearchResult::NotFound, 1, 4}}},
        // a first upward search finds nothing
        {"a", {{SEARCH_UP, SearchResult::NotFound, 1, -1}}},
        {"int", {{SEARCH_DOWN, SearchResult::Found, 1, 0}, {SEARCH_DOWN, SearchResult::Found, 1, 7},
                 {SEARCH_UP, SearchResult::Found, 1, 0}}},
        {"a + a", {{SEARCH_DOWN, SearchResult::Found, 3, 4}, {SEARCH_UP, SearchResult::NotFound, 3, 4}}},
        {"A", {{SEARCH_DOWN, SearchResult::NotFound, 1, -1}}},
        {"too long for any line of the text", {{SEARCH_DOWN, SearchResult::NotFound, 1, -1}}},
        {"", {{SEARCH_DOWN, SearchResult::Stopped, 1, -1}}},
    };
    for (const Case& c : cases) {
        // One record serves all steps of a case, so each search goes on from where the last one
        // left it.
        SearchRecord r;
        r.text = c.what;
        int n = 0;
        for (const Step& s : c.steps) {
            r.direction = s.direction;
            EXPECT_EQ(SearchLines(r, int(text.size()), line), s.result) << c.what << " step " << n;
            EXPECT_EQ(r.line, s.line) << c.what << " step " << n;
            EXPECT_EQ(r.column, s.column) << c.what << " step " << n;
            if (s.result == SearchResult::Found) {
                // The end column is one past the match: "int" found at 7 ends at 10.
                EXPECT_EQ(r.endColumn, s.column + int(std::string(c.what).size()));
            }
            ++n;
        }
    }
    // A record whose text was never set stops just like one with an empty text.
    SearchRecord none;
    EXPECT_EQ(SearchLines(none, 4, line), SearchResult::Stopped);
}

// A match fully in view leaves the left column alone. Otherwise the view moves so that the match
// stands three columns in, as 50 gives 47. A match at 38 with length 3 ends at 41, beyond the 40
// columns shown, so it moves the view too.
TEST(TextSearch, HorizontalPlace)
{
    EXPECT_EQ(SearchLeftColumn(10, 3, 0, 40), 0);
    EXPECT_EQ(SearchLeftColumn(50, 3, 0, 40), 47);
    EXPECT_EQ(SearchLeftColumn(38, 3, 0, 40), 35);  // partly outside
    EXPECT_EQ(SearchLeftColumn(2, 3, 20, 40), 2);   // below 4: the column itself
}

TEST_F(DialogsTest, SearchDialogAndMenu)
{
    SourceView view;
    StartTextBuffer(view, 64);
    AppendBufferStrings(view, {"alpha\n", "\tbeta alpha\n"});
    TextLoaded(view, 1);
    int token = 0;
    // The address only serves as a key: the record is looked up by it further down.
    view.window = &token;
    // Find Next from the menu with no text.
    EXPECT_TRUE(SearchCommand(view, SEARCH_MENU_NEXT));
    // The command counts as handled, hence the true above, although all it does is report the
    // missing text.
    EXPECT_TRUE(logged("Box Error: NO defined String "));
    SearchDialogModel dialog;
    // The opener ties the model to the view's record without showing a window. It refers to the
    // local dialog and is removed as soon as it has been used.
    SetSearchDialogOpener([&dialog](SourceView&, SearchRecord& r) { dialog.Open(r); });
    ASSERT_TRUE(SearchCommand(view, SEARCH_MENU_FIND));
    SetSearchDialogOpener({});
    ASSERT_TRUE(dialog.record != nullptr);
    EXPECT_FALSE(dialog.findNextEnabled);
    dialog.TextChanged("alpha");
    EXPECT_TRUE(dialog.findNextEnabled);
    ASSERT_TRUE(dialog.Command(SEARCH_FIND_NEXT));
    SearchRecord* r = FindSearchHighlight(&token);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(SearchNext(view, *r), SearchResult::Found);
    EXPECT_EQ(view.searchLine, 1);
    EXPECT_EQ(SearchNext(view, *r), SearchResult::Found);
    // the tab expanded to the tab width
    EXPECT_EQ(view.searchLine, 2);
    // The tab fills columns 0 to 3, "beta" 4 to 7 and the space 8, so "alpha" starts at 9 and ends
    // before 14.
    EXPECT_EQ(view.searchStart, 9);
    EXPECT_EQ(view.searchEnd, 14);
    EXPECT_EQ(SearchNext(view, *r), SearchResult::NotFound);
    EXPECT_TRUE(logged("Box Info:  MATCH NOT FOUND "));
    // An emptied text only beeps.
    dialog.TextChanged("");
    int beeps = ui.beeps;
    EXPECT_FALSE(dialog.Command(SEARCH_FIND_NEXT));
    EXPECT_EQ(ui.beeps, beeps + 1);
    // Cancel from the menu drops the highlight and starts over.
    SearchCommand(view, SEARCH_MENU_CANCEL);
    EXPECT_EQ(view.searchLine, 0);
    EXPECT_EQ(r->line, 1);
    EXPECT_EQ(r->column, -1);
    dialog.Command(SEARCH_UP);
    EXPECT_EQ(r->direction, SEARCH_UP);
    // Cancel closes the dialog but keeps the record and its text, so a search can go on from the
    // menu.
    dialog.Command(SEARCH_CANCEL);
    EXPECT_FALSE(r->dialogOpen);
    EXPECT_EQ(*r->text, "alpha");
}

TEST_F(DialogsTest, PopupHelpNumbers)
{
    struct Case {
        // Positions from the menu bar downwards: {4, 0} is the first entry of the fifth popup.
        std::initializer_list<size_t> path;
        int number;
    };
    // Found by their texts: the Target popup's title changes with the chip.
    const Case cases[] = {{{0}, POPUP_FILE}, {{1}, POPUP_EVENTS}, {{2}, POPUP_BROWSE}, {{3}, POPUP_DEBUG},
                          {{4}, POPUP_SETUP}, {{4, 0}, POPUP_LOAD_OPTION}, {{5}, POPUP_TARGET}, {{6}, POPUP_SHOW}};
    for (const Case& c : cases) {
        MenuItem* item = MenuAt(c.path);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(PopupHelpNumber(*item), c.number) << item->text;
    }
    // A popup without a help text of its own gives 0.
    EXPECT_EQ(PopupHelpNumber(*MenuAt({7})), 0);  // Windows
}

TEST_F(DialogsTest, TargetMenuFollowsTheLayer)
{
    // The frame's host is installed only for the two calls below. The checks after its removal
    // read the menu itself.
    InstallFrameTargetHost(true);
    TargetMenuState s;
    s.title = "&Target (KD128)";
    s.chipMenuTitle = "Chip &Model   (KD128)";
    s.checkedChipItem = 20062;
    s.flashMenuEnabled = false;
    s.hardwareBreaksEnabled = false;
    s.addedChipItems = {{20062, "&KD128"}};
    Host().TargetMenuChanged(s);
    Host().TargetMenuChanged(s);  // an item is added once
    InstallFrameTargetHost(false);
    EXPECT_EQ(MenuAt({MENU_TARGET})->text, "&Target (KD128)");
    int added = 0;
    // Every item numbered 20062 is visited, so a second copy added by the repeated call would make
    // the count 2.
    ForEachMenuItem(20062, [&added](MenuItem& item) {
        ++added;
        EXPECT_EQ(item.text, "&KD128");
        EXPECT_TRUE(item.checked);
        EXPECT_EQ(item.parent->text, "Chip &Model   (KD128)");
    });
    EXPECT_EQ(added, 1);
    EXPECT_FALSE(MenuItemChecked(20065));
    // The two flags set to false show up as grey: one on a single item, the other on a whole
    // popup, reached here through the parent of item 20050.
    EXPECT_TRUE(MenuItemGreyed(20052));
    EXPECT_TRUE(FindMenuItem(20050)->parent->greyed);
}
