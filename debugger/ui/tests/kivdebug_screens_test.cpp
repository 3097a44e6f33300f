// kivdebug under a real X server (Xvfb) with a window manager (openbox),
// driven as a user drives it: commands typed into the command window with
// xdotool, screenshots of the whole screen with ImageMagick's import. A
// breakpoint and a run stop in main.c, a typed expression prints its
// value, steps go on into the other file and the source window follows.
// The screenshots are kept in the build tree (kivdebug-screens/) to be
// looked at. Skipped when the X tools are not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/e2e/e2e_run.h"
#include "tests/support/scratch_dir.h"
#include "debugger/ui/tests/x_screens_fixture.h"

namespace fs = std::filesystem;

namespace {

using x_screens::wait_for;

constexpr int break_line = 9;

class KivdebugScreens : public x_screens::XScreensTest {
protected:
    KivdebugScreens() : XScreensTest("vt-kivdebug-screens") {}

    // The windows where they are seen side by side (places in the MDI
    // client's coordinates): the source host and the disassembly window
    // above, the command window below across the whole width.
    void SetUp() override { SetUpLoopProgram("[DisaWindow]\nLeft=860\nTop=0\nRight=1270\nBottom=470\n"); }
};

}  // namespace

TEST_F(KivdebugScreens, BreakGoTypedCommandAndStepIntoAnotherFile)
{
    // The program is loaded and the command window shows its output.
    const pid_t debugger = StartKivdebug("start.cmd");
    ASSERT_GT(debugger, 0);

    ASSERT_TRUE(typed("break main.c:" + std::to_string(break_line), "(on)"));
    ASSERT_TRUE(typed("go", "***** breakpoint"));
    ASSERT_TRUE(wait_for([&] { return title().find("main.c") != std::string::npos; })) << title();
    EXPECT_NE(title().find(std::to_string(break_line)), std::string::npos) << title();
    ASSERT_NO_FATAL_FAILURE(screenshot("1-break-go"));

    ASSERT_TRUE(typed("x 6*7", "6*7 = 42"));
    ASSERT_NO_FATAL_FAILURE(screenshot("2-typed-command"));

    // A step from the call enters helper() in util.c (a step prints
    // nothing): the source window loads that file and the title names it.
    x("xdotool", {"type", "--delay", "15", "step"});
    x("xdotool", {"key", "Return"});
    wait_for([&] { return title().find("util.c") != std::string::npos; });
    EXPECT_NE(title().find("util.c"), std::string::npos) << title();
    EXPECT_NE(title().find("helper"), std::string::npos) << title();
    ASSERT_NO_FATAL_FAILURE(screenshot("3-step-into-util"));

    // Quit as a user does; the debugger ends by itself.
    ASSERT_NO_FATAL_FAILURE(QuitKivdebug(debugger));
}

TEST_F(KivdebugScreens, AnErrorOfATypedLineLeavesTheLineTypedAfterItWhole)
{
    const pid_t debugger = StartKivdebug("start.cmd");
    ASSERT_GT(debugger, 0);
    ASSERT_TRUE(typed("break main.c:" + std::to_string(break_line), "(on)"));
    ASSERT_TRUE(typed("go", "***** breakpoint"));
    // A line that fails and the next one typed at once, as a user types
    // ahead: the error is written after its line (no box takes the keys
    // that follow), and the next line runs as typed.
    const size_t before = output().size();
    send("x &helper");
    send("x total+40");
    ASSERT_TRUE(wait_for([&] { return output().find("total+40 = ", before) != std::string::npos; }))
        << output().substr(before);
    const std::string after = output().substr(before);
    EXPECT_NE(after.find("#error: not an addressable variable: &helper"), std::string::npos) << after;
    EXPECT_EQ(after.find("unknown command"), std::string::npos) << after;
    EXPECT_TRUE(shown_window("Error").empty());
    ASSERT_NO_FATAL_FAILURE(screenshot("4-error-of-a-typed-line"));
    ASSERT_NO_FATAL_FAILURE(QuitKivdebug(debugger));
}
