// The popups' command texts, their bounded item texts, and the symbol
// Update dialog's write, which takes only a whole number that fits.
#include <gtest/gtest.h>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/selection_popups.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

// The tests drive the popups' model functions directly and check the strings they return, the
// bytes left in the fixture's target memory and the event list. The functions share one popup
// selection, which is emptied before each test, so a test that needs a symbol or text selects it
// itself. Where memory is checked, the order is write, drop the memory read window, then read
// back.
class SelectionPopups : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ClearPopupSelection();
    }
};

TEST_F(SelectionPopups, CommandTextsAreExact)
{
    struct Case {
        int command;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {VAR_EVALUATE, "main():count", "eval main():count"},
        {VAR_MONITOR, "total", "monit total"},
        {908, "total", "eval &total"},
        {909, "total", "eval &total"},
        {VAR_ADDRESS_OF_HEX, "total", "eval /x total"},
        {VAR_ACCESS_ANY, "bytes[2]", "/t:a bytes[2]"},
        {VAR_ACCESS_READ, "bytes[2]", "/t:r bytes[2]"},
        {VAR_ACCESS_WRITE, "bytes[2]", "/t:w bytes[2]"},
        {VAR_REAL_TIME, "total", "rmonit total"},
        {VAR_INFO, "total", ""},  // not a command
        {904, "total", ""},
        {VAR_EVALUATE, "", ""},  // nothing without a selection
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(VariableCommandText(c.command, c.text), c.expected);
    }
    // The first two expectations rely on a fresh record counting as enabled; the same on/off
    // command turns from /s to /a once enabled is 0.
    EventRecord e;
    e.number = 3;
    EXPECT_EQ(BreakpointCommandText(BKPT_ON_OFF, e), "break /s 3");
    EXPECT_EQ(BreakpointCommandText(BKPT_DELETE, e), "del /e 3");
    e.enabled = 0;
    EXPECT_EQ(BreakpointCommandText(BKPT_ON_OFF, e), "break /a 3");
    EXPECT_EQ(BreakpointCommandText(BKPT_SHOW, e), "");
}

TEST_F(SelectionPopups, ItemTextsAreLabelledAndBounded)
{
    EXPECT_EQ(PopupItemText(VAR_EVALUATE, "x"), "&Evaluate...  x");
    // The third argument adds "()" after the name.
    EXPECT_EQ(PopupItemText(VAR_INFO, "f", true), "&Info.....     f()");
    EXPECT_EQ(PopupItemText(VAR_REAL_TIME, "g"), "Real &Time Monitor g");
    // The text is far longer than an item may be, and the result must be exactly the capacity, so
    // the label counts towards the bound too.
    const std::string longText(5000, 'a');
    EXPECT_EQ(PopupItemText(VAR_UPDATE, longText).size(), POPUP_ITEM_CAPACITY);
    // The full text is kept for commands, while the name is only the part after the colon.
    SelectPopupText("main():count");
    EXPECT_EQ(ThePopupSelection().text, "main():count");
    EXPECT_EQ(ThePopupSelection().name, "count");
}

TEST_F(SelectionPopups, ASymbolUpdateWritesOnlyAWholeNumberThatFits)
{
    // The lowest address holds the long's highest byte, so byte and word updates at 0x1000 change
    // its top end.
    target.put(0x1000, {0x11, 0x22, 0x33, 0x44});
    struct Case {
        int command;
        const char* field;
        bool ok;
        uint32_t expected;  // the long at 0x1000 afterwards
    };
    // The cases run in order on the same memory, each starting from what the last one left. For
    // example, 4660 is 0x1234 and turns 0x7F223344 into 0x12343344. Reordering the rows breaks the
    // expected values.
    const Case cases[] = {
        {SYM_UPDATE_BYTE, "0x7f", true, 0x7F223344},
        {SYM_UPDATE_WORD, "4660", true, 0x12343344},
        {SYM_UPDATE_LONG, "0xdeadbeef", true, 0xDEADBEEF},
        {SYM_UPDATE_BYTE, "0b101", true, 0x05ADBEEF},
        {SYM_UPDATE_BYTE, "abc", false, 0x05ADBEEF},   // not a number: nothing written
        {SYM_UPDATE_WORD, "12x", false, 0x05ADBEEF},   // trailing garbage
        {SYM_UPDATE_BYTE, "0x100", false, 0x05ADBEEF}, // does not fit a byte
        {SYM_UPDATE_WORD, "-", false, 0x05ADBEEF},
        {SYM_UPDATE_LONG, "", true, 0x05ADBEEF},       // empty: closes, writes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Emptied for each case, so that the search for writes below sees only this case's
        // accesses.
        target.log.clear();
        EXPECT_EQ(SymbolUpdateWrite(c.command, 0x1000, c.field), c.ok);
        // Without this the read could be answered from bytes fetched before the update.
        InvalidateMemoryReadWindow();
        EXPECT_EQ(ReadTargetLong(0x1000), c.expected);
        // An empty field succeeds, yet like a refused one it must not reach the target. Comparing
        // memory alone would miss a write of the same value.
        if (!c.ok || *c.field == '\0') {
            for (const std::string& l : target.log)
                EXPECT_NE(l.rfind("W ", 0), 0u) << l;
        }
    }
    // The word there is now 0x05AD, and the field text drops the leading zero.
    EXPECT_EQ(SymbolUpdateFieldText(SYM_UPDATE_WORD, 0x1000), "0x5ad");
}

TEST_F(SelectionPopups, AssemblerSymbolCommandsShowReadWriteAndBreak)
{
    target.put(0x1000, {0x11, 0x22, 0x33, 0x44});
    DefineSymbol("limit", 0x1000);
    EXPECT_EQ(SymbolPopupCommand(SYM_ADDRESS_OF), "");  // no symbol selected
    ThePopupSelection().symbol = rensym("limit");
    ASSERT_NE(ThePopupSelection().symbol, nullptr);
    EXPECT_EQ(SymbolPopupItems(*ThePopupSelection().symbol)[0].text, "Address &of limit");
    struct Case {
        int command;
        const char* shown;
    };
    // All three sizes read from the same address, so the values show how many bytes each command
    // takes.
    const Case cases[] = {
        {SYM_ADDRESS_OF, "&limit = 0x1000"},
        {SYM_EVAL_BYTE, "[limit].b = 0x11"},
        {SYM_EVAL_WORD, "[limit].w = 0x1122"},
        {SYM_EVAL_LONG, "[limit].l = 0x11223344"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SymbolPopupCommand(c.command), c.shown) << c.command;
    // Update through the dialog's field: a bad text writes nothing.
    const std::string bad = "abc", good = "0x7f";
    EXPECT_EQ(SymbolPopupCommand(SYM_UPDATE_BYTE, &bad), "");
    InvalidateMemoryReadWindow();
    EXPECT_EQ(ReadTargetByte(0x1000), 0x11);
    // An accepted update returns the field's own text, a refused one an empty text.
    EXPECT_EQ(SymbolPopupCommand(SYM_UPDATE_BYTE, &good), good);
    InvalidateMemoryReadWindow();
    EXPECT_EQ(ReadTargetByte(0x1000), 0x7F);
    // No field pointer stands for a cancelled dialog, unlike a pointer to an empty text.
    EXPECT_EQ(SymbolPopupCommand(SYM_UPDATE_BYTE), "");  // cancelled
    // A breakpoint, then a watchpoint on the symbol.
    SymbolPopupCommand(SYM_BREAK);
    // Stops the test here if the list is empty, since front() needs an element.
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events().front().kind, 's');
    EXPECT_EQ(Events().front().nonStopping, 0);
    struct Keys {
        int modifiers, command;
    };
    // Shift and Ctrl together select a command of their own, and no modifier gives 0.
    for (const Keys k : {Keys{0, 0}, Keys{MOD_SHIFT, SYM_ADDRESS_OF}, Keys{MOD_CTRL, SYM_SHOW_DATA},
                         Keys{MOD_SHIFT | MOD_CTRL, SYM_SHOW_CODE}})
        EXPECT_EQ(SymbolPopupKeyCommand(k.modifiers), k.command) << k.modifiers;
}

}  // namespace
