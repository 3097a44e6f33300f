// Printing from the register and stack windows: the lines each page gets.
#include <gtest/gtest.h>

#include "debugger/kernel/registers.h"
#include "debugger/ui/model/data_window_printing.h"
#include "debugger/ui/model/register_window.h"
#include "debugger/ui/model/stack_window.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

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

class DataWindowPrinting : public UiTest {};

TEST_F(DataWindowPrinting, RegisterAndStackLines)
{
    RegisterCache& r = TheRegisterCache();
    r.a = 0x12;
    r.pc = 0x8123;
    PageRecorder registers;
    ASSERT_EQ(PrintOnDevice(registers, "Registers", RegisterPrintLines()), 1);
    const std::string text = FormatRegisterLine();
    ASSERT_EQ(registers.lines.size(), 9u);
    std::string joined;
    for (const std::string& l : registers.lines)
        joined += l + "\n";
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
