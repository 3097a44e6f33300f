// Printing from the register, stack and memory windows: the lines each
// page gets.
#include <gtest/gtest.h>

#include <functional>

#include "debugger/kernel/registers.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/data_window_printing.h"
#include "debugger/ui/model/register_window.h"
#include "debugger/ui/model/stack_window.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

// Checks the text that printing puts on paper by sending it to a fake device that keeps each drawn
// line and counts started pages. A test fills shared state (register cache, call frame list or a
// memory window), passes a line source to PrintOnDevice and compares the recorded lines with the
// expected ones. The state outlives a single print, so the fixture resets the memory windows
// before and after each test, and the tests clear the call frames and the running flag themselves.
class PageRecorder : public PrintDevice {
public:
    std::vector<std::string> lines;
    int pages = 0;
    bool BeginDocument(std::string_view) override { return true; }
    int PageHeight() override { return 600; }
    int LineHeight() override { return 10; }
    bool StartPage() override { return ++pages > 0; }
    void DrawLine(int, std::string_view text) override { lines.emplace_back(text); }
    bool EndPage() override { return true; }
    void EndDocument() override {}
    void AbortDocument() override {}
};

class DataWindowPrinting : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ResetMemoryWindows();
    }
    void TearDown() override
    {
        ResetMemoryWindows();
        UiTest::TearDown();
    }
};

TEST_F(DataWindowPrinting, RegisterAndStackLines)
{
    RegisterCache& r = TheRegisterCache();
    r.a = 0x12;
    r.pc = 0x8123;
    PageRecorder registers;
    ASSERT_EQ(PrintOnDevice(registers, "Registers", RegisterPrintLines()), 1);
    const std::string text = FormatRegisterLine();
    // The register text is one string with newlines inside, and the page must get it as nine
    // separate lines.
    ASSERT_EQ(registers.lines.size(), 9u);
    std::string joined;
    for (const std::string& l : registers.lines)
        joined += l + "\n";
    // The loop ends the last line with a newline too, which FormatRegisterLine does not have, so
    // it is dropped before comparing.
    joined.pop_back();
    EXPECT_EQ(joined, text);
    EXPECT_EQ(registers.pages, 1);

    // Frames whose function starts with "." are not printed; a second
    // print of the same source starts again at the top.
    ClearCallFrameList();
    for (const char* t : {"scale(n=2,k=3)", ".hidden()", "main()"}) {
        CallFrame f;
        f.text = t;
        CallFrames(0).push_back(f);
    }
    // One source object serves both passes: if it kept its position after the first print, the
    // second page would come out empty.
    const PrintLineSource source = StackPrintLines();
    for (int pass = 0; pass < 2; ++pass) {
        PageRecorder stack;
        ASSERT_EQ(PrintOnDevice(stack, "STACK LAYOUT", source), 1);
        EXPECT_EQ(stack.lines, (std::vector<std::string>{"scale(n=2,k=3)", "main()"}));
    }
    ClearCallFrameList();
    PageRecorder none;
    PrintOnDevice(none, "STACK LAYOUT", StackPrintLines());
    EXPECT_TRUE(none.lines.empty());
}

}  // namespace

namespace {

TEST_F(DataWindowPrinting, MemoryWindowLinesAsShownWithoutMarks)
{
    // Byte values start at 0x41 so that the text column reads as letters: 0x1000 holds 41 (A) and
    // 0x1008 holds 49 (I).
    for (uint32_t a = 0; a < 0x20; ++a)
        target.memory[0x1000 + a] = static_cast<uint8_t>(0x41 + a);
    MemoryWindowState* w = OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 1, FORMAT_HEX, 0x1000, "data:0x1000", 0);
    ASSERT_NE(w, nullptr);
    w->charWidth = 8;
    w->lineHeight = 16;
    // A height of 32 at 16 per line gives two rows, hence two expected lines of eight bytes.
    MemoryWindowResized(*w, 400, 32);

    // The steps share one window and build on each other, so their order matters: the 7a written
    // in the second is still expected in the third.
    struct Step {
        const char* what;
        std::function<void()> before;
        std::vector<std::string> lines;
    } steps[] = {
        {"read at the first call", [] {},
         {"001000 41 42 43 44 45 46 47 48 ABCDEFGH", "001008 49 4a 4b 4c 4d 4e 4f 50 IJKLMNOP"}},
        // A changed byte is marked in the window, not on the page.
        {"after a change",
         [&] {
             // 0x1009 is the second byte of the second row, so 4a becomes 7a and J becomes z.
             target.memory[0x1009] = 0x7A;
             KivDataMemUpdate(0);
         },
         {"001000 41 42 43 44 45 46 47 48 ABCDEFGH", "001008 49 7a 4b 4c 4d 4e 4f 50 IzKLMNOP"}},
        // While the target runs the page holds what was read last.
        {"while running",
         [&] {
             // The expected line still starts with 41; a 00 there would mean that printing had
             // read the running target.
             target.memory[0x1000] = 0;
             Frame().windows.running = true;
         },
         {"001000 41 42 43 44 45 46 47 48 ABCDEFGH", "001008 49 7a 4b 4c 4d 4e 4f 50 IzKLMNOP"}},
    };
    for (Step& s : steps) {
        s.before();
        PageRecorder page;
        ASSERT_EQ(PrintOnDevice(page, w->title, MemoryWindowPrintLines(*w)), 1) << s.what;
        EXPECT_EQ(page.lines, s.lines) << s.what;
    }
    ASSERT_EQ(w->savedLines.size(), 2u);
    EXPECT_NE(w->savedLines[1].find(COLOUR_MARK), std::string::npos);  // the window itself keeps its marks
    // The target still counts as running here, so with no saved lines there is nothing to print,
    // yet one page is reported.
    w->savedLines.clear();
    PageRecorder never_read;
    ASSERT_EQ(PrintOnDevice(never_read, w->title, MemoryWindowPrintLines(*w)), 1);
    EXPECT_TRUE(never_read.lines.empty());
    Frame().windows.running = false;

    // Code and data windows offer "Print"; the real-time window does not.
    MemoryWindowState* code = OpenMemoryWindow(MEMORY_TYPE_CODE, 0, 0, 0, 0, 0x4000, "code:0x4000", 0);
    MemoryWindowState* rt = OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 1, FORMAT_HEX, 0x1000, "rt", 1);
    ASSERT_TRUE(code != nullptr && rt != nullptr);
    const struct {
        MemoryWindowState* window;
        bool prints;
    } menus[] = {{w, true}, {code, true}, {rt, false}};
    for (const auto& m : menus) {
        bool found = false;
        for (const MenuRow& row : MemoryWindowMenuRows(*m.window))
            found = found || row.id == MEM_PRINT;
        EXPECT_EQ(found, m.prints) << m.window->title;
    }
}

}  // namespace
