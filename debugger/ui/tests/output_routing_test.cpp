// Output routing: the capture areas, the command window, AUTOCMD, the
// redirection file and the trace file.
#include "debugger/ui/model/output_routing.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {
class OutputRoutingTest : public UiTest {};

std::string area_text(CaptureKind kind) { return CaptureAreaStart(kind); }
}  // namespace

TEST_F(OutputRoutingTest, FirstActiveAreaTakesTheText)
{
    // Monitor and general both active: the monitor area takes the text.
    BeginMonitorCapture();
    const char* general = WinitFakeIo();
    WriteCommandOutput("abc");
    EXPECT_EQ(area_text(CaptureKind::Monitor), "abc");
    EXPECT_STREQ(general, "");
    EXPECT_TRUE(Frame().windows.monitorCapture);
    EndMonitorCapture();
    EXPECT_FALSE(Frame().windows.monitorCapture);
    // Then the stack area before the general one.
    BeginStackCapture();
    WriteCommandOutput("s");
    EXPECT_EQ(area_text(CaptureKind::Stack), "s");
    EndStackCapture();
    WriteCommandOutput("g");
    EXPECT_STREQ(general, "g");
    EXPECT_TRUE(ui.commandText.empty());
}

TEST_F(OutputRoutingTest, GeneralCapturesFollowEachOther)
{
    const char* first = WinitFakeIo();
    WriteCommandOutput("one");
    const char* second = WinitFakeIo();
    WriteCommandOutput("two");
    EXPECT_STREQ(first, "one");
    EXPECT_STREQ(second, "two");
    EXPECT_EQ(second, first + 4);  // after the first text and its NUL
    // Rewinding keeps the area active: later output starts at its beginning.
    WinSetFakeIo();
    EXPECT_TRUE(CaptureAreaActive(CaptureKind::General));
    WriteCommandOutput("x");
    EXPECT_STREQ(CaptureAreaStart(CaptureKind::General), "x");
    WinStopFakeIo();
    EXPECT_FALSE(CaptureAreaActive(CaptureKind::General));
}

TEST_F(OutputRoutingTest, AreasKeepTheirBounds)
{
    WinitFakeIo();
    std::string big(CAPTURE_AREA_SIZE * 2, 'x');
    WriteCommandOutput(big);
    EXPECT_EQ(CaptureAreaPosition(CaptureKind::General), CAPTURE_AREA_SIZE - 1);
    EXPECT_EQ(std::strlen(CaptureAreaStart(CaptureKind::General) + 1), CAPTURE_AREA_SIZE - 2);
    // A full area starts further captures at its last byte, empty.
    const char* more = WinitFakeIo();
    EXPECT_STREQ(more, "");
    WriteCommandOutput("y");
    EXPECT_EQ(CaptureAreaPosition(CaptureKind::General), CAPTURE_AREA_SIZE - 1);
}

TEST_F(OutputRoutingTest, CommandWindowAndAutocmd)
{
    // No area, no command window, AUTOCMD off: the text is lost, redirection too.
    ASSERT_EQ(OpenOutputRedirection(dir.file("out.txt"), false), 1);
    WriteCommandOutput("lost\n");
    EXPECT_TRUE(ui.commandText.empty());
    // AUTOCMD: the first output opens the command window and shows in it.
    TheFrame().autocmd = true;
    WriteCommandOutput("shown\n");
    EXPECT_TRUE(logged("ShowCommandWindow 1"));
    EXPECT_EQ(ui.commandText, "shown\n");
    // A text longer than the staging line reaches the window whole, in pieces.
    std::string long_text(3000, 'z');
    WriteCommandOutput(long_text);
    EXPECT_EQ(ui.commandText, "shown\n" + long_text);
    CloseOutputRedirection();
    EXPECT_EQ(dir.read("out.txt"), "shown\n" + long_text);
}

TEST_F(OutputRoutingTest, TraceFile)
{
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    WriteTraceLog("first", true);
    WriteTraceLog("second", false);
    ResetOutputRouting();
    EXPECT_EQ(dir.read("KIV.LOG"), "first\nsecond");
    // A trace file that cannot be made ends the debugger with a failure.
    ASSERT_EQ(::mkdir("sub", 0500), 0);
    ASSERT_EQ(::chdir("sub"), 0);
    if (::access(".", W_OK) != 0) {
        WriteTraceLog("x", true);
        EXPECT_TRUE(logged("ExitProcess 1"));
        EXPECT_TRUE(logged("Box Error: CAN't OPEN/CREATE KIV.LOG"));
    }
    ASSERT_EQ(::chdir(cwd), 0);
    ::chmod(dir.file("sub").c_str(), 0700);
}
