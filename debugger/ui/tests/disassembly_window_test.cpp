// The disassembly window's records over a fake target: line texts and
// their marks, the bounded read-ahead, scrolling back over unknown
// opcodes, the keys, the address-column clicks and words, and the dump.
#include <gtest/gtest.h>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/ui/model/disassembly_window.h"
#include "debugger/ui/model/selection_popups.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

class DisassemblyModel : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        DestroyDisassemblyViews();
        ClearPopupSelection();
        // ldaa #$12; nop; staa $1234; a loop opcode whose postbyte encodes
        // nothing (the postbyte is clrb); ldx #$5678; nop
        target.put(0x2000, {0x86, 0x12, 0xA7, 0x7A, 0x12, 0x34, 0x04, 0xC7, 0xCE, 0x56, 0x78, 0xA7});
    }
    void TearDown() override
    {
        DestroyDisassemblyViews();
        UiTest::TearDown();
    }
    // A pane of `rows` 16-pixel lines of 8-pixel characters at the address.
    DisassemblyView& pane(uint32_t address, int rows)
    {
        DisassemblyView& v = *CreateDisassemblyView(0);
        v.charWidth = 8;
        v.lineHeight = 16;
        v.clientWidth = 400;
        v.clientHeight = rows * 16;
        FillDisassemblyView(v, address, true);
        return v;
    }
    size_t reads() const
    {
        return static_cast<size_t>(std::count_if(target.log.begin(), target.log.end(),
                                                 [](const std::string& l) { return l.rfind("R ", 0) == 0; }));
    }
};

TEST_F(DisassemblyModel, LinesShowAddressBytesAndMarkedInstruction)
{
    // movw $1000,$1016: the longest instruction, six bytes.
    target.put(0x2100, {0x18, 0x04, 0x10, 0x00, 0x10, 0x16});
    struct Row {
        uint32_t address;
        const char* head;  // the columns before the instruction's text
        const char* mnemonic;
    };
    const Row rows[] = {
        {0x2000, "002000 8612         ", "ldaa"},
        {0x2002, "002002 a7           ", "nop"},
        {0x2003, "002003 7a1234       ", "staa"},
        {0x2006, "002006 04           ", "???"},  // unknown (a loop postbyte of none): one byte
        {0x2007, "002007 c7           ", "clrb"},
        {0x2008, "002008 ce5678       ", "ldx"},
        {0x2100, "002100 180410001016 ", "movw"},  // a blank before the mnemonic still
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.head);
        DisassemblyView& v = pane(row.address, 1);
        ASSERT_EQ(v.lines.size(), 1u);
        EXPECT_EQ(v.lineAddresses[0], row.address);
        const std::string& line = v.lines[0];
        EXPECT_EQ(line.substr(0, CODE_TEXT_COLUMN), row.head);
        EXPECT_EQ(line.substr(CODE_TEXT_COLUMN, 2), "\x01\x0b");  // the mnemonic's colour
        const size_t text = CODE_TEXT_COLUMN + 2;
        EXPECT_EQ(line.substr(text, std::string(row.mnemonic).size()), row.mnemonic);
        // The normal colour after the mnemonic's blank, or at the end.
        const size_t second = line.find('\x01', text);
        ASSERT_NE(second, std::string::npos);
        EXPECT_EQ(line[second + 1], '\x0a');
        EXPECT_TRUE(line[second - 1] == ' ' || line.find(' ', text) > second);
        EXPECT_EQ(line.back(), ' ');
        // A click on the mnemonic selects it ("???" is no word).
        EXPECT_EQ(DisassemblyWordAt(line, CODE_TEXT_COLUMN + 1), row.mnemonic[0] == '?' ? "" : row.mnemonic);
    }
    // The panes hold consecutive instructions.
    DisassemblyView& v = pane(0x2000, 6);
    ASSERT_EQ(v.lines.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(v.lineAddresses[i], rows[i].address);
    EXPECT_EQ(v.lastAddress, v.lineAddresses.back());
}

// A branch in paged code names its target in the same page, all eight bits
// of it, from the start of a session.
TEST_F(DisassemblyModel, BranchesInPagedCodeKeepTheirPage)
{
    target.put(0xE180BD, {0x20, 0x15});        // bra, in page 0xe1 of the program window
    target.put(0xE08050, {0x04, 0x35, 0xF0});  // dbne x, backwards
    DisassemblyView& v = pane(0xE180BD, 1);
    EXPECT_EQ(PlainDisassemblyLine(v.lines[0]).substr(CODE_TEXT_COLUMN), "bra   0xe180d4 ");
    DisassemblyView& loop = pane(0xE08050, 1);
    EXPECT_EQ(PlainDisassemblyLine(loop.lines[0]).substr(CODE_TEXT_COLUMN), "dbne  x,0xe08043 ");
}

TEST_F(DisassemblyModel, TheReadAheadIsBoundedByTheReadWindowAndTheTopOfMemory)
{
    struct Case {
        uint32_t address;
        int rows;
        const char* firstRead;
    };
    const Case cases[] = {
        {0x2000, 4, "R 0x2000 20"},         // five bytes a line
        {0x2000, 300, "R 0x2000 512"},      // a tall pane: one window's worth
        {0xFFFFF8, 4, "R 0xfffff8 8"},      // never past 0xFFFFFF
        {0xFFFE, 4, "R 0xfffe 2"},          // nor past the CPU's 64 KB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstRead);
        InvalidateMemoryReadWindow();
        target.log.clear();
        DisassemblyView& v = pane(c.address, c.rows);
        ASSERT_FALSE(target.log.empty());
        EXPECT_EQ(target.log.front(), c.firstRead);
        EXPECT_EQ(static_cast<int>(v.lines.size()), c.rows);
    }
    // The top of memory wraps to the bottom on the next line.
    DisassemblyView& top = pane(0xFFFFFF, 2);
    EXPECT_LT(top.lineAddresses[1], 8u);
    // So does the top of the CPU's 64 KB, as the program counter does: an
    // instruction at 0xffff takes its operand from address 0 and is
    // followed by address 1.
    target.put(0xFFFE, {0xA7, 0x86});
    target.put(0, {0x12, 0xA7});
    DisassemblyView& cpu = pane(0xFFFE, 3);
    EXPECT_EQ(cpu.lineAddresses, (std::vector<uint32_t>{0xFFFE, 0xFFFF, 1}));
    EXPECT_EQ(cpu.lines[1].substr(0, 11), "00ffff 8612");
    ScrollDisassemblyView(cpu, SCROLL_LINE_DOWN);
    ScrollDisassemblyView(cpu, SCROLL_LINE_DOWN);
    EXPECT_EQ(cpu.firstAddress, 1u);
}

TEST_F(DisassemblyModel, ScrollingMovesByOneInstruction)
{
    struct Case {
        uint32_t first;
        ScrollCode code;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x2003, SCROLL_LINE_UP, 0x2002},    // nop is one byte
        {0x2002, SCROLL_PAGE_UP, 0x2001},    // the first k that decodes to k bytes: the operand 0x12 (mul)
        {0x2000, SCROLL_LINE_DOWN, 0x2002},  // to the second line
        {0x2006, SCROLL_PAGE_DOWN, 0x2007},  // past an unknown opcode: one byte
        {0, SCROLL_LINE_UP, 0},              // nothing above address 0
        {1, SCROLL_LINE_UP, 0},              // never below 0
        {0x2007, SCROLL_LINE_UP, 0x1FFF},    // behind an unknown opcode nothing fits: eight back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        DisassemblyView& v = pane(c.first, 4);
        EXPECT_TRUE(ScrollDisassemblyView(v, c.code));
        EXPECT_EQ(v.firstAddress, c.expected);
    }
    DisassemblyView& v = pane(0x3008, 2);
    // Refused with a beep while the target runs.
    Frame().windows.running = true;
    const int beeps = ui.beeps;
    EXPECT_FALSE(ScrollDisassemblyView(v, SCROLL_LINE_DOWN));
    EXPECT_EQ(ui.beeps, beeps + 1);
    EXPECT_EQ(v.firstAddress, 0x3008u);
    Frame().windows.running = false;
}

TEST_F(DisassemblyModel, KeysRunStepsAndRunsOrBeep)
{
    struct Case {
        char key;
        const char* text;  // null: beeps
    };
    const Case cases[] = {{'G', "tgo"}, {'g', "go"},   {'I', "istep"}, {'i', "istep"}, {'S', "istep"},
                          {'s', "istep"}, {'a', ""},   {'B', ""},      {'r', ""},      {'W', ""},
                          {'x', nullptr}, {'1', nullptr}, {' ', nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const char* text = DisassemblyKeyText(c.key);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.text);
        }
    }
    const int beeps = ui.beeps;
    DisassemblyKeyCommand('w');
    EXPECT_EQ(ui.beeps, beeps);
    DisassemblyKeyCommand('x');
    EXPECT_EQ(ui.beeps, beeps + 1);
}

TEST_F(DisassemblyModel, ClicksMakeBreakpointsActOnThemAndSelectWords)
{
    DisassemblyView& v = pane(0x2000, 6);
    auto at = [](int column, int row) { return std::pair<int, int>{column * 8 + 2, row * 16 + 2}; };
    struct Case {
        int column, row;
        DisassemblyClick click;
        bool wHeld;
        DisassemblyOutcome outcome;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, DisassemblyClick::Right, false, DisassemblyOutcome::Command, "break @0x2000"},
        {5, 2, DisassemblyClick::Double, true, DisassemblyOutcome::Command, "watch @0x2003"},
        {9, 0, DisassemblyClick::Double, false, DisassemblyOutcome::Nothing, ""},   // byte columns
        {18, 0, DisassemblyClick::Right, false, DisassemblyOutcome::Nothing, ""},
        {19, 0, DisassemblyClick::Right, false, DisassemblyOutcome::Nothing, ""},   // the blank before the text
        {20, 0, DisassemblyClick::Right, false, DisassemblyOutcome::Word, "ldaa"},  // marks take no column
        {22, 0, DisassemblyClick::Double, false, DisassemblyOutcome::Word, "ldaa"},
        {0, 9, DisassemblyClick::Right, false, DisassemblyOutcome::Nothing, ""},    // below the lines
        {200, 1, DisassemblyClick::Right, false, DisassemblyOutcome::Nothing, ""},  // past the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        const auto [x, y] = at(c.column, c.row);
        const DisassemblyClickResult r = DisassemblyClickAction(v, x, y, c.click, 0, c.wHeld);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.mnemonic, r.outcome == DisassemblyOutcome::Word);  // both words here are mnemonics
    }
    // An operand word is not the mnemonic: "staa $1234" or the like.
    const std::string plain = PlainDisassemblyLine(v.lines[2]);
    const size_t operand = plain.find(' ', DISASSEMBLY_TEXT_COLUMN) + 1;
    if (operand < plain.size() && std::isalnum(static_cast<unsigned char>(plain[operand])) != 0) {
        const auto [ox, oy] = at(static_cast<int>(operand), 2);
        const DisassemblyClickResult r = DisassemblyClickAction(v, ox, oy, DisassemblyClick::Right, 0, false);
        EXPECT_EQ(r.outcome, DisassemblyOutcome::Word);
        EXPECT_FALSE(r.mnemonic);
    }
    // Words: letters, digits, "_", "$" and "."; other characters select nothing.
    EXPECT_EQ(DisassemblyWordAt("002000 8612        \x01\x0bldx \x01\x0a_tab.x$1,y ", 24), "_tab.x$1");
    EXPECT_EQ(DisassemblyWordAt("002000 8612        \x01\x0bldx \x01\x0a_tab.x$1,y ", 31), "");

    // A right click on a free address makes a breakpoint; on it again: the popup.
    const auto [x, y] = at(1, 1);
    DisassemblyClickCommand(v, x, y, DisassemblyClick::Right, 0, false);
    ASSERT_EQ(Events().size(), 1u);
    const EventRecord& e = Events().front();
    EXPECT_EQ(e.kind, 'a');
    EXPECT_EQ(e.key, 0x2002u);
    EXPECT_EQ(DisassemblyClickAction(v, x, y, DisassemblyClick::Right, 0, false).outcome, DisassemblyOutcome::BreakpointPopup);
    EXPECT_EQ(DisassemblyClickAction(v, x, y, DisassemblyClick::Double, 0, false).outcome, DisassemblyOutcome::Nothing);
    struct Keyed {
        int modifiers;
        int command;
    };
    for (const Keyed k : {Keyed{MOD_SHIFT, BKPT_ON_OFF}, Keyed{MOD_CTRL, BKPT_DELETE}, Keyed{MOD_SHIFT | MOD_CTRL, BKPT_EDIT}})
        EXPECT_EQ(DisassemblyClickAction(v, x, y, DisassemblyClick::Right, k.modifiers, false).popupCommand, k.command);
    // Shift: on/off; Ctrl: delete.
    DisassemblyClickCommand(v, x, y, DisassemblyClick::Right, MOD_SHIFT, false);
    EXPECT_EQ(Events().front().enabled, 0);
    DisassemblyClickCommand(v, x, y, DisassemblyClick::Right, MOD_CTRL, false);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(ThePopupSelection().event, nullptr);
    // A word becomes the popup selection.
    const auto [wx, wy] = at(20, 2);
    DisassemblyClickCommand(v, wx, wy, DisassemblyClick::Double, 0, false);
    EXPECT_EQ(ThePopupSelection().text, "staa");
    EXPECT_EQ(ThePopupSelection().name, "staa");
}

TEST_F(DisassemblyModel, TheDumpDecodesFromItsFirstByteAndCannotWriteReportsIt)
{
    // From inside ldaa: its operand byte 0x12 decodes as an instruction of its own.
    ASSERT_TRUE(DumpDisassembly(dir.file("code.mem"), 0x2001, 0x2003));
    const std::string text = test_support::read_file(dir.file("code.mem"));
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(0, 8), "002001  ");
    // Each line: address, two blanks, six byte slots, the instruction.
    for (const std::string& l : lines) {
        ASSERT_GE(l.size(), 20u) << l;
        EXPECT_EQ(PlainDisassemblyLine(DisassemblyLineText(std::stoul(l.substr(0, 6), nullptr, 16))).substr(7, 12),
                  l.substr(8, 12));
    }
    EXPECT_LE(std::stoul(lines.back().substr(0, 6), nullptr, 16), 0x2003u);
    // The top of memory ends the dump.
    ASSERT_TRUE(DumpDisassembly(dir.file("top.mem"), 0xFFFFFE, 0xFFFFFF));
    EXPECT_FALSE(test_support::read_file(dir.file("top.mem")).empty());
    size_t mark = ui.log.size();
    EXPECT_FALSE(DumpDisassembly(dir.file("no/such/dir/x.mem"), 0x2000, 0x2002));
    bool reported = false;
    for (const std::string& l : ui.since(mark))
        reported = reported || l.find("Can't write ") != std::string::npos;
    EXPECT_TRUE(reported);
}

// Paged code stopped at in a flash page (the HCS12X's pages run up to
// 0xff): the rows keep the pages of what they name, with nothing set but
// what a fresh start sets (the program window is open from the start), and
// the PC's row is the one at its paged address. A call names its target
// in the page it gives, not in the page PPAGE holds.
TEST_F(DisassemblyModel, PagedCodeNamesItsTargetsInTheirPages)
{
    // pshd; cpd #1; bgt over the call; call 0x8000 on page 0xe1; rtc
    target.put(0xE08000, {0x3B, 0x8C, 0x00, 0x01, 0x2E, 0x04, 0x4A, 0x80, 0x00, 0xE1, 0x0A});
    DefineSymbol("f_here", 0xE08000);
    DefineSymbol("f_leaf", 0xE18000);
    SetPagedPC(0xE08004);
    DisassemblyView& v = *CreateDisassemblyView(0);
    v.charWidth = 8;
    v.lineHeight = 16;
    v.clientWidth = 400;
    v.clientHeight = 3 * 16;
    FollowDisassemblyPC(v);
    ASSERT_EQ(v.lines.size(), 3u);
    EXPECT_EQ(v.lineAddresses, (std::vector<uint32_t>{0xE08004, 0xE08006, 0xE0800A}));
    EXPECT_EQ(PlainDisassemblyLine(v.lines[0]).substr(CODE_TEXT_COLUMN), "bgt   0xe0800a ");
    EXPECT_EQ(PlainDisassemblyLine(v.lines[1]).substr(CODE_TEXT_COLUMN), "call  f_leaf,225 ");
    EXPECT_EQ(v.lineStart, 0xE08004u);
    EXPECT_EQ(v.lineEnd, 0xE08004u);
}

// The panes after a load: one per core of the program, a second core's
// starting at its PC; the window hears of every record it must drop.
TEST_F(DisassemblyModel, PanesFollowTheProgramsCores)
{
    struct Seam : DisassemblyWindowUi {
        int created = 0;
        std::vector<int> gone;  // the cores whose records went
        void DisassemblyViewGone(DisassemblyView& v) override { gone.push_back(v.core); }
        void DisassemblyPanesCreated() override { ++created; }
    } seam;
    SetDisassemblyWindowUi(&seam);
    SetPagedPC(0x2003);
    // A closed window stays closed.
    SetTwoCoreFlags(0x01);
    CreateDisassemblyPanes();
    EXPECT_EQ(DisassemblyPane(0), nullptr);
    EXPECT_EQ(seam.created, 0);
    struct Case {
        uint32_t flags;
        bool second;
    };
    const Case cases[] = {{0x01, true}, {0x00, false}, {0x09, true}, {0x08, false}, {0x01, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        DisassemblyView* first = CreateDisassemblyView(0);
        first->window = first;  // shown by a window
        if (DisassemblyView* v = DisassemblyPane(1))
            v->window = v;
        const bool hadSecond = DisassemblyPane(1) != nullptr;
        seam.gone.clear();
        const int created = seam.created;
        SetTwoCoreFlags(c.flags);
        CreateDisassemblyPanes();
        EXPECT_EQ(seam.created, created + 1);
        ASSERT_NE(DisassemblyPane(0), nullptr);
        EXPECT_NE(DisassemblyPane(0), first);  // made anew
        EXPECT_EQ(DisassemblyPane(0)->core, 0);
        // The old records were given up: core 0's, and core 1's whether
        // it was made anew or dropped.
        std::vector<int> expectGone = {0};
        if (hadSecond)
            expectGone.push_back(1);
        EXPECT_EQ(seam.gone, expectGone);
        DisassemblyView* second = DisassemblyPane(1);
        ASSERT_EQ(second != nullptr, c.second);
        // Each pane follows its core's PC.
        for (DisassemblyView* v : {DisassemblyPane(0), second}) {
            if (v == nullptr)
                continue;
            ASSERT_FALSE(v->lineAddresses.empty());
            EXPECT_EQ(v->lineAddresses.front(), 0x2003u) << v->core;
        }
        if (second != nullptr) {
            EXPECT_EQ(second->core, 1);
            EXPECT_EQ(second->firstAddress, 0x2003u);
        }
    }
    SetTwoCoreFlags(0);
    SetDisassemblyWindowUi(nullptr);
}

}  // namespace
