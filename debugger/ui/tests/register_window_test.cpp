// The register window's record over a fake target: the register text,
// the characters marked as changed, in-place hex edits, flag toggles, the
// update dialog's field and the saved text.
#include <gtest/gtest.h>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/registers.h"
#include "debugger/target/target_services.h"
#include "debugger/ui/model/register_window.h"
#include "debugger/ui/model/stack_window.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

class DialogUi : public RegisterWindowUi {
public:
    std::vector<int> dialogs;
    bool RunRegisterUpdateDialog(int code) override
    {
        dialogs.push_back(code);
        WriteRegisterValue(code, 0x77);
        return true;
    }
};

class RegisterWindowModel : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ResetRegisterWindow();
        SetRegisterWindowUi(&dialogs);
        RegisterCache& r = TheRegisterCache();
        r.a = 0x12;
        r.b = 0x34;
        r.ccr = 0xD4;
        r.x = 0xABCD;
        r.y = 1;
        r.sp = 0x3FF0;
        r.ppage = 0x3C;
        r.pc = 0x8123;
        PaintRegisterText(FormatRegisterLine(), true);
    }
    void TearDown() override
    {
        SetRegisterWindowUi(nullptr);
        ResetRegisterWindow();
        UiTest::TearDown();
    }
    // The changed flags of one line, as a string of 0 and 1.
    std::string changed_on(int line)
    {
        const RegisterWindowState& s = TheRegisterWindow();
        std::string out;
        int row = 0;
        for (size_t i = 0; i < s.text.size(); ++i) {
            if (s.text[i] == '\n') {
                ++row;
                continue;
            }
            if (row == line)
                out += s.changed[i] ? '1' : '0';
        }
        return out;
    }

    DialogUi dialogs;
};

TEST_F(RegisterWindowModel, TheTextShowsEveryRegisterAndThePageOnlyInTheWindow)
{
    EXPECT_EQ(FormatRegisterLine(),
              "       a:12 \n"
              "       b:34 \n"
              "cc:SX.I.Z.. \n"
              "     x:abcd \n"
              "     y:0001 \n"
              "     s:3ff0 \n"
              "   ppage:3c \n"
              "    pc:8123 \n"
              " ppc:3c8123 ");
    TheRegisterCache().pc = 0xC000;
    const std::string text = FormatRegisterLine();
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), " ppc:00c000 ");
}

TEST_F(RegisterWindowModel, OnlyChangedCharactersAreMarked)
{
    TheRegisterCache().x = 0xABCE;
    TheRegisterCache().a = 0x12;
    PaintRegisterText(FormatRegisterLine(), false);
    EXPECT_EQ(changed_on(3), "000000000010");
    EXPECT_EQ(changed_on(0), "000000000000");
    // A forced paint of the same text marks nothing.
    PaintRegisterText(FormatRegisterLine(), true);
    EXPECT_EQ(changed_on(3), "000000000000");
}

TEST_F(RegisterWindowModel, EditsFlagsAndTheUpdateDialogWriteTheTarget)
{
    // Four digits typed over X: each written at once, the fourth wraps.
    BeginRegisterEdit(7, 3);
    ASSERT_TRUE(TheRegisterWindow().editing);
    target.log.clear();
    for (char c : std::string("1234"))
        RegisterEditKey(c);
    EXPECT_EQ(TheRegisterCache().x, 0x1234);
    EXPECT_EQ(std::count(target.log.begin(), target.log.end(), "setregs"), 4);
    EXPECT_EQ(TheRegisterWindow().digitIndex, 0);
    EXPECT_EQ(TheRegisterWindow().caretColumn, 7);
    const int beeps = ui.beeps;
    RegisterEditKey('g');
    EXPECT_EQ(ui.beeps, beeps + 1);
    RegisterEditKey('\r');
    EXPECT_FALSE(TheRegisterWindow().editing);

    // Cells that take nothing beep: the ppc line, left of a value, right of it.
    struct Refused {
        int column, row;
    } refused[] = {{5, 8}, {0, 0}, {11, 3}, {2, 2}};
    for (const Refused& r : refused) {
        const int before = ui.beeps;
        BeginRegisterEdit(r.column, r.row);
        EXPECT_EQ(ui.beeps, before + 1) << r.column << "," << r.row;
        EXPECT_FALSE(TheRegisterWindow().editing);
    }
    // A flag letter toggles its bit; "." sets it.
    BeginRegisterEdit(3, 2);
    EXPECT_EQ(TheRegisterCache().ccr, 0x54);
    BeginRegisterEdit(4 + 1, 2);
    EXPECT_EQ(TheRegisterCache().ccr, 0x74);
    EXPECT_EQ(TheRegisterWindow().text.substr(TheRegisterWindow().text.find("cc:"), 11), "cc:.XHI.Z..");
    // The name opens the update dialog for the register.
    BeginRegisterEdit(7, 1);
    EXPECT_EQ(dialogs.dialogs, std::vector<int>{REG_B});
    EXPECT_EQ(TheRegisterCache().b, 0x77);
}

TEST_F(RegisterWindowModel, TheUpdateFieldTakesSymbolsAndWholeNumbersOnly)
{
    DefineSymbol("limit", 0x40);
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    } cases[] = {{"0x10", true, 16}, {"limit", true, 0x40}, {"12", true, 12}, {"", false, 0},
                 {"12zz", false, 0}, {"nothing", false, 0}};
    for (const Case& c : cases) {
        uint32_t value = 99;
        EXPECT_EQ(RegisterValueFromText(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 99u) << c.text;
    }
}

TEST_F(RegisterWindowModel, SavedTextEndsWithALineFeed)
{
    ASSERT_TRUE(SaveRegisterText(dir.file("regs.reg")));
    EXPECT_EQ(test_support::read_file(dir.file("regs.reg")), FormatRegisterLine() + "\n");
    EXPECT_FALSE(SaveRegisterText(dir.file("no/such/dir/regs.reg")));
}

}  // namespace

namespace {

// The stack window's rows over a list filled by hand: hidden "." frames,
// bottom alignment and scrolling up to the innermost frames.
TEST(StackWindowRows, AlignToTheBottomAndScrollUpToTheInnermost)
{
    ResetStackWindow();
    for (const char* text : {"inner(a=1)", ".helper()", "middle()", "outer(x=2,y=3)", "main()"}) {
        CallFrame f;
        f.text = text;
        CallFrames(0).push_back(f);
    }
    // Room for two rows of 10 pixels: the two outermost show, two rows above the top.
    LayoutStackWindow(25, 10);
    const std::vector<const CallFrame*> shown = ShownCallFrames();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(TheStackWindow().maxOffset, 2);
    struct Case {
        int scroll, y;
        const char* text;
    } cases[] = {{0, 24, "main()"},  {0, 14, "outer(x=2,y=3)"}, {0, 4, "middle()"},  // a row cut by the top edge
                 {5, 4, ""},          {0, 9, "inner(a=1)"},     {0, 19, "middle()"}, {-1, 9, "middle()"}};
    // Scrolling up stops at the maximum offset: the innermost frame at the top.
    for (const Case& c : cases) {
        ScrollStackWindow(c.scroll);
        const CallFrame* f = StackFrameAt(c.y);
        EXPECT_EQ(f != nullptr ? f->text : "", c.text) << c.y;
    }
    EXPECT_EQ(TheStackWindow().offset, 1);
    ResetStackWindow();
}

}  // namespace
