// The memory windows' records over a fake target: the layout table, the
// unit texts, the marked lines and their change marks, the read-ahead
// refills, scrolling, typed addresses, and in-place editing by clicks,
// digits, characters and arrow keys.
#include <gtest/gtest.h>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

class UpdateRecorder : public HeadlessExtensions {
public:
    std::vector<int> updates;
    void NotifyUpdateFunctions(int what) override { updates.push_back(what); }
};

class MemoryWindowModel : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetKernelServices({&target, &TheFrameServices(), nullptr, &recorder});
        ResetMemoryWindows();
        for (uint32_t a = 0; a < 0x40; ++a)
            target.memory[0x1000 + a] = static_cast<uint8_t>(0x41 + a);
    }
    void TearDown() override
    {
        ResetMemoryWindows();
        UiTest::TearDown();
    }
    // A data window of `rows` lines at the address (8-pixel cells).
    MemoryWindowState& data(uint32_t address, int unit = 2, int format = FORMAT_HEX, int rows = 2, int ascii = 1)
    {
        MemoryWindowState* w = OpenMemoryWindow(MEMORY_TYPE_DATA, format == FORMAT_BINARY ? 4 : 8, ascii, unit,
                                                format, address, "data:x", 0);
        EXPECT_NE(w, nullptr);
        w->charWidth = 8;
        w->lineHeight = 16;
        MemoryWindowResized(*w, 400, rows * 16);
        return *w;
    }
    // A double click at a character cell.
    void click(MemoryWindowState& w, int column, int row) { MemoryWindowClick(w, column * 8 + 2, row * 16 + 2, 0, false); }
    void type(MemoryWindowState& w, std::string_view keys)
    {
        for (char c : keys)
            MemoryWindowChar(w, c);
    }
    size_t reads() const
    {
        return static_cast<size_t>(std::count_if(target.log.begin(), target.log.end(),
                                                 [](const std::string& l) { return l.rfind("R ", 0) == 0; }));
    }

    UpdateRecorder recorder;
};

TEST_F(MemoryWindowModel, LayoutAndUnitTextsFollowTheSizeAndFormat)
{
    struct Case {
        int unit, format, charsPerUnit, valueWidth;
        uint32_t value;
        const char* text;
    } cases[] = {
        {1, FORMAT_BINARY, 9, 36, 0xA5, "10100101 "},  // four bytes a line in binary
        {1, FORMAT_OCTAL, 4, 32, 0xFF, "377 "},
        {1, FORMAT_DECIMAL, 4, 32, 7, "007 "},
        {1, FORMAT_HEX, 3, 24, 0xAB, "ab "},
        {2, FORMAT_BINARY, 17, 34, 0x8001, "1000000000000001 "},
        {2, FORMAT_OCTAL, 7, 28, 0xFFFF, "177777 "},
        {2, FORMAT_DECIMAL, 6, 24, 65535, "65535 "},
        {2, FORMAT_HEX, 5, 20, 0x12, "0012 "},
        {4, FORMAT_BINARY, 33, 33, 1, "00000000000000000000000000000001 "},
        {4, FORMAT_OCTAL, 13, 26, 0xFFFFFFFF, "037777777777 "},
        {4, FORMAT_DECIMAL, 13, 26, 0xFFFFFFFE, "-00000000002 "},  // negative: one digit fewer
        {4, FORMAT_HEX, 9, 18, 0xDEADBEEF, "deadbeef "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.unit) + "/" + std::to_string(c.format));
        MemoryWindowState w;
        w.unitSize = c.unit;
        w.format = c.format;
        w.bytesPerLine = c.format == FORMAT_BINARY ? 4 : 8;
        w.showAscii = 1;
        ComputeMemoryWindowLayout(w);
        EXPECT_EQ(w.charsPerUnit, c.charsPerUnit);
        EXPECT_EQ(w.valueWidth, c.valueWidth);
        EXPECT_EQ(w.lineWidth, c.valueWidth + w.bytesPerLine + 8);
        EXPECT_EQ(FormatUnitValue(c.value, c.unit, c.format), c.text);
    }
}

TEST_F(MemoryWindowModel, ChangedValuesStayMarkedUntilARestart)
{
    MemoryWindowState& w = data(0x1000);
    ASSERT_EQ(w.savedLines.size(), 2u);
    EXPECT_EQ(w.savedLines[0], "001000 4142 4344 4546 4748 ABCDEFGH");
    EXPECT_EQ(w.nextAddress, 0x1010u);
    target.memory[0x1003] = 0x00;
    target.memory[0x100F] = 0x7F;  // shown as "." in the ASCII column
    KivDataMemUpdate(0);
    const std::string marked = "001000 4142 \x01\x0a" "4300\x01\x09 4546 4748 ABC.EFGH";
    EXPECT_EQ(w.savedLines[0], marked);
    EXPECT_EQ(PlainMemoryLine(w.savedLines[1]), "001008 494a 4b4c 4d4e 4f7f IJKLMNO.");
    // Another refresh without a change keeps the marks.
    KivDataMemUpdate(0);
    EXPECT_EQ(w.savedLines[0], marked);
    // A restart takes a new snapshot: nothing is marked.
    KivDataMemUpdate(1);
    EXPECT_EQ(w.savedLines[0], "001000 4142 4300 4546 4748 ABC.EFGH");
}

TEST_F(MemoryWindowModel, AScreenIsReadInOneBlockAndNeverPastTheTopOfMemory)
{
    MemoryWindowState& w = data(0x1000, 2, FORMAT_HEX, 20);
    target.log.clear();
    KivDataMemUpdate(0);
    EXPECT_EQ(reads(), 1u);  // 20 lines of 8 bytes (and one more) in one refill
    EXPECT_EQ(target.log.front(), "R 0x1000 168");

    MemoryWindowState& top = data(0xFFFFF0, 2, FORMAT_HEX, 4);
    target.log.clear();
    KivDataMemUpdate(1);
    // The top window's refill stops at 0xFFFFFF; its next rows wrap to 0.
    EXPECT_NE(std::find(target.log.begin(), target.log.end(), "R 0xfffff0 16"), target.log.end());
    EXPECT_EQ(PlainMemoryLine(top.savedLines[2]).substr(0, 7), "000000 ");
    (void)w;
}

TEST_F(MemoryWindowModel, ScrollingStepsAndRestarts)
{
    // Binary shows four bytes a line, yet a line scroll moves eight.
    MemoryWindowState& bin = data(0x1000, 1, FORMAT_BINARY, 2);
    EXPECT_EQ(bin.bytesPerLine, 4);
    EXPECT_EQ(PlainMemoryLine(bin.savedLines[1]).substr(0, 6), "001004");
    target.memory[0x1008] = 0;
    ASSERT_TRUE(ScrollMemoryWindow(bin, SCROLL_LINE_DOWN));
    EXPECT_EQ(bin.firstAddress, 0x1008u);
    EXPECT_EQ(bin.savedLines[0].find(COLOUR_MARK), std::string::npos);  // started afresh
    ASSERT_TRUE(ScrollMemoryWindow(bin, SCROLL_PAGE_UP));
    EXPECT_EQ(bin.firstAddress, 0x1008u - 16);
    bin.firstAddress = 0;
    ScrollMemoryWindow(bin, SCROLL_LINE_UP);
    EXPECT_EQ(bin.firstAddress, 0xFFFFF8u);  // masked to 24 bits

    // While the target runs a scroll is refused with a beep.
    TheFrameServices().windows.running = true;
    const int beeps = ui.beeps;
    EXPECT_FALSE(ScrollMemoryWindow(bin, SCROLL_LINE_DOWN));
    EXPECT_EQ(ui.beeps, beeps + 1);
    TheFrameServices().windows.running = false;

    // Code windows step back over whole instructions: the nearest start
    // from which an instruction ends exactly at the first line.
    target.put(0x2000, {0x86, 0x04, 0x04, 0x80, 0x00, 0xA7});  // ldaa #4; a 3-byte loop instruction; nop
    MemoryWindowState* code = OpenMemoryWindow(MEMORY_TYPE_CODE, 0, 0, 0, 0, 0x2002, "code:x", 0);
    ASSERT_NE(code, nullptr);
    code->lineHeight = 16;
    MemoryWindowResized(*code, 400, 48);
    EXPECT_EQ(code->snapshot[1], 0x2005u);  // the 3-byte instruction's line
    ScrollMemoryWindow(*code, SCROLL_LINE_UP);
    EXPECT_EQ(code->firstAddress, 0x2000u);  // one byte back is no 1-byte instruction
    ScrollMemoryWindow(*code, SCROLL_LINE_DOWN);
    EXPECT_EQ(code->firstAddress, 0x2002u);
    code->firstAddress = 1;
    ScrollMemoryWindow(*code, SCROLL_LINE_UP);
    EXPECT_EQ(code->firstAddress, 0u);
    ScrollMemoryWindow(*code, SCROLL_LINE_UP);  // nothing above address 0
    EXPECT_EQ(code->firstAddress, 0u);
}

TEST_F(MemoryWindowModel, ATypedAddressIsTakenAsItStands)
{
    DefineSymbol("buffer", 0x1234);
    struct Case {
        const char* text;
        bool ok;
        uint32_t address;
    } cases[] = {{"0x1000", true, 0x1000}, {"4096", true, 4096}, {"0x10+2", true, 0x12}, {"buffer", true, 0x1234},
                 {"", false, 0},         {"no such", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t address = 0;
        EXPECT_EQ(MemoryAddressFromText(c.text, address), c.ok);
        if (c.ok) {
            EXPECT_EQ(address, c.address);
        }
    }
    ASSERT_TRUE(OpenMemoryWindowFromDialog(MEMORY_TYPE_DATA, "0x1000"));
    EXPECT_EQ(MemoryWindows().back()->firstAddress, 0x1000u);  // not doubled
    EXPECT_EQ(MemoryWindows().back()->title, "data:0x1000");
    const size_t open = MemoryWindows().size();
    EXPECT_FALSE(OpenMemoryWindowFromDialog(MEMORY_TYPE_DATA, "no such"));
    EXPECT_EQ(MemoryWindows().size(), open);
}

TEST_F(MemoryWindowModel, AWindowOpenedOnANameFollowsItIntoTheNextProgram)
{
    DefineSymbol("squares", 0x10A1);
    MemoryWindowState* named = OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 2, FORMAT_HEX, 0x10A1, "data:squares", 0);
    MemoryWindowState* code = OpenMemoryWindow(MEMORY_TYPE_CODE, 0, 0, 0, 0, 0x10A1, "code:squares", 0);
    MemoryWindowState* number = OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 2, FORMAT_HEX, 0x1000, "data:0x1000", 0);
    MemoryWindowState* own = OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 2, FORMAT_HEX, 0x1010, "squares", 0);
    ASSERT_TRUE(named && code && number && own);
    // A restart within one program leaves a window where it was scrolled.
    ScrollMemoryWindow(*named, SCROLL_LINE_DOWN);
    KivDataMemUpdate(1);
    EXPECT_EQ(named->firstAddress, 0x10A9u);
    // The next program has squares elsewhere: both windows go there.
    MemoryProgramChanged();
    ResetDebuggerSymbols();
    DefineSymbol("squares", 0x20A1);
    KivDataMemUpdate(1);
    KivCodeMemUpdate(1);
    EXPECT_EQ(named->firstAddress, 0x20A1u);
    EXPECT_EQ(code->firstAddress, 0x20A1u);
    EXPECT_EQ(named->title, "data:squares");
    // A number stays a number; a title of the extension's own is no name.
    EXPECT_EQ(number->firstAddress, 0x1000u);
    EXPECT_EQ(own->firstAddress, 0x1010u);
    EXPECT_EQ(own->title, "squares");
    // A program without squares: the windows stay, titled by their address.
    MemoryProgramChanged();
    ResetDebuggerSymbols();
    KivDataMemUpdate(1);
    EXPECT_EQ(named->firstAddress, 0x20A1u);
    EXPECT_EQ(named->title, "data:0x20a1");
    EXPECT_EQ(number->title, "data:0x1000");
}

TEST_F(MemoryWindowModel, DigitsOverwriteUnitsAndAreWrittenWhenComplete)
{
    // Word units in hexadecimal: "001000 4142 4344 ...".
    MemoryWindowState& w = data(0x1000);
    click(w, 11, 0);  // the separator after the first unit
    EXPECT_EQ(w.caretMode, 0);
    click(w, 7, 0);
    ASSERT_EQ(w.caretMode, 2);
    target.log.clear();
    type(w, "9");
    EXPECT_TRUE(target.writes().empty());  // one digit of a word: pending
    EXPECT_EQ(PlainMemoryLine(w.savedLines[0]).substr(7, 4), "9142");
    MemoryWindowArrowKey(w, ARROW_RIGHT);  // the pending unit is written
    EXPECT_EQ(target.writes(), std::vector<std::string>{"W 0x1000 2"});
    EXPECT_EQ(target.byte(0x1000), 0x91);
    EXPECT_EQ(recorder.updates.back(), 2);
    // Right from the last digit of a unit skips the separator.
    click(w, 10, 0);
    MemoryWindowArrowKey(w, ARROW_RIGHT);
    EXPECT_EQ(w.caretColumn, 12);
    // Four digits complete the unit: written at once; the caret moves on.
    target.log.clear();
    type(w, "beef");
    EXPECT_EQ(target.writes(), std::vector<std::string>{"W 0x1002 2"});
    EXPECT_EQ(target.byte(0x1002), 0xBE);
    EXPECT_EQ(target.byte(0x1003), 0xEF);
    EXPECT_EQ(w.caretColumn, 17);
    // Letters that are not digits of the format are ignored.
    type(w, "xz");
    EXPECT_EQ(w.caretColumn, 17);

    // Byte units: the last digit of a byte writes it at once.
    MemoryWindowState& b = data(0x1010, 1);
    click(b, 7, 1);
    target.log.clear();
    type(b, "0");
    EXPECT_TRUE(target.writes().empty());
    type(b, "7");
    EXPECT_EQ(target.writes(), std::vector<std::string>{"W 0x1018 1"});
    EXPECT_EQ(target.byte(0x1018), 0x07);
    EXPECT_EQ(b.caretColumn, 10);
    // Enter commits and removes the caret; a key without a caret beeps.
    const int beeps = ui.beeps;
    MemoryWindowChar(b, '\r');
    EXPECT_EQ(b.caretMode, 0);
    type(b, "1");
    EXPECT_EQ(ui.beeps, beeps + 1);
}

TEST_F(MemoryWindowModel, AHalfTypedUnitIsWrittenOnlyWhenCompleteOrConfirmed)
{
    // One digit into the word at 0x1000 ("4142"), then each way of leaving it.
    enum Leave { Escape, ClickElsewhere, FocusLost, Scroll, Enter, Arrow };
    struct Case {
        Leave leave;
        bool written;
    } cases[] = {{Escape, false}, {ClickElsewhere, false}, {FocusLost, false}, {Scroll, false},
                 {Enter, true},   {Arrow, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.leave));
        target.put(0x1000, {0x41, 0x42});
        MemoryWindowState& w = data(0x1000);
        click(w, 7, 0);
        type(w, "9");
        target.log.clear();
        switch (c.leave) {
        case Escape: MemoryWindowEscape(w); break;
        case ClickElsewhere: click(w, 12, 1); break;
        case FocusLost: MemoryWindowFocusLost(w); break;
        case Scroll: ScrollMemoryWindow(w, SCROLL_LINE_DOWN), ScrollMemoryWindow(w, SCROLL_LINE_UP); break;
        case Enter: MemoryWindowChar(w, '\r'); break;
        case Arrow: MemoryWindowArrowKey(w, ARROW_DOWN); break;
        }
        EXPECT_EQ(target.writes().empty(), !c.written);
        EXPECT_EQ(target.byte(0x1000), c.written ? 0x91 : 0x41);
        // The window shows what memory holds; a later Enter writes nothing.
        EXPECT_EQ(PlainMemoryLine(w.savedLines[0]).substr(7, 4), c.written ? "9142" : "4142");
        target.log.clear();
        MemoryWindowChar(w, '\r');
        EXPECT_TRUE(target.writes().empty());
        CloseAllMemoryWindows();
    }
    // Complete means all the unit's digits: a binary byte takes eight.
    MemoryWindowState& b = data(0x1010, 1, FORMAT_BINARY);
    click(b, 7, 0);
    target.log.clear();
    type(b, "0000011");
    EXPECT_TRUE(target.writes().empty());
    type(b, "1");
    EXPECT_EQ(target.writes(), std::vector<std::string>{"W 0x1010 1"});
    EXPECT_EQ(target.byte(0x1010), 0x07);
    // Typed from its last digit a unit is complete at once, and the next
    // unit starts with no digit counted.
    MemoryWindowState& h = data(0x1020);
    click(h, 10, 0);
    target.log.clear();
    type(h, "7");
    EXPECT_EQ(target.writes(), std::vector<std::string>{"W 0x1020 2"});
    type(h, "123");
    EXPECT_EQ(target.writes().size(), 1u);
    MemoryWindowEscape(h);
    EXPECT_EQ(PlainMemoryLine(h.savedLines[0]).substr(12, 4), "6364");
}

TEST_F(MemoryWindowModel, AsciiTypingWritesBytesAndTheCaretWraps)
{
    MemoryWindowState& w = data(0x1000);
    // ASCII column: value width 20, so from column 27.
    click(w, 27 + 6, 0);
    ASSERT_EQ(w.caretMode, 1);
    target.log.clear();
    type(w, "xy");
    EXPECT_EQ(target.byte(0x1006), 'x');
    EXPECT_EQ(target.byte(0x1007), 'y');
    EXPECT_EQ(w.caretRow, 1);  // past the line's last byte: the next line
    EXPECT_EQ(w.caretColumn, 27);
    EXPECT_EQ(PlainMemoryLine(w.savedLines[0]), "001000 4142 4344 4546 7879 ABCDEFxy");
    // Past the last row the caret goes off.
    click(w, 27 + 7, 1);
    type(w, "z");
    EXPECT_EQ(w.caretMode, 0);
    // Arrow steps that would leave the rows beep.
    click(w, 7, 0);
    const int beeps = ui.beeps;
    MemoryWindowArrowKey(w, ARROW_UP);
    MemoryWindowArrowKey(w, ARROW_LEFT);
    EXPECT_EQ(ui.beeps, beeps + 2);
    MemoryWindowArrowKey(w, ARROW_DOWN);
    EXPECT_EQ(w.caretRow, 1);
    MemoryWindowArrowKey(w, ARROW_LEFT);  // wraps to the last digit of the row above
    EXPECT_EQ(w.caretRow, 0);
    EXPECT_EQ(w.caretColumn, 25);
}

TEST_F(MemoryWindowModel, CodeWindowNibblesAndAddressClicks)
{
    target.put(0x2000, {0x86, 0x12, 0xA7, 0xA7});  // ldaa #$12; nop; nop
    MemoryWindowState* w = OpenMemoryWindow(MEMORY_TYPE_CODE, 0, 0, 0, 0, 0x2000, "code:x", 0);
    ASSERT_NE(w, nullptr);
    w->charWidth = 8;
    w->lineHeight = 16;
    MemoryWindowResized(*w, 400, 48);
    EXPECT_EQ(PlainMemoryLine(w->savedLines[0]).substr(0, 19), "002000 8612        ");
    // The sixth byte cell takes no caret.
    click(*w, 17, 0);
    EXPECT_EQ(w->caretMode, 0);
    click(*w, 9, 0);
    ASSERT_NE(w->caretMode, 0);
    EXPECT_EQ(w->caretAddress, 0x2001u);
    MemoryWindowChar(*w, '3');  // high nibble of the operand
    EXPECT_EQ(target.byte(0x2001), 0x32);
    EXPECT_EQ(w->caretIndex, 3);
    MemoryWindowChar(*w, '4');  // low nibble: on to the next instruction's first byte
    EXPECT_EQ(target.byte(0x2001), 0x34);
    EXPECT_EQ(w->caretRow, 1);
    EXPECT_EQ(w->caretColumn, 7);
    const int beeps = ui.beeps;
    MemoryWindowChar(*w, 'g');
    EXPECT_EQ(ui.beeps, beeps + 1);
    // At the top of the CPU's 64 KB the lines go on at address 0.
    target.put(0xFFFF, {0x86});
    target.put(0, {0x12, 0xA7});
    MemoryWindowState* top = OpenMemoryWindow(MEMORY_TYPE_CODE, 0, 0, 0, 0, 0xFFFF, "code:x", 0);
    ASSERT_NE(top, nullptr);
    top->lineHeight = 16;
    MemoryWindowResized(*top, 400, 32);
    EXPECT_EQ(PlainMemoryLine(top->savedLines[0]).substr(0, 11), "00ffff 8612");
    EXPECT_EQ(top->snapshot, (std::vector<uint32_t>{0xFFFF, 1, 2}));
}

}  // namespace
