// kivdebug under a real X server (Xvfb) with a window manager (openbox),
// its data windows as a user sees them: the Locals and Globals windows
// with values at a breakpoint in a function and after steps, the
// disassembly window following the PC after an instruction step, and the
// project browser's Files, Functions and Variables trees. Commands are
// typed into the command window with xdotool, the screenshots taken with
// ImageMagick's import and kept in the build tree (kivdebug-screens/) to
// be looked at. Skipped when the X tools are not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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

constexpr const char* kivdebug_data_screens_main_c =
    "/* The data windows' program: main calls helper() of util.c in a loop. */\n"
    "struct point { int x; int y; };\n"
    "struct point corner = {3, 4};\n"
    "int samples[3] = {10, 20, 30};\n"
    "int helper(int n);\n"
    "int total;\n"
    "int main(void)\n"
    "{\n"
    "    int i;\n"
    "    total = 0;\n"
    "    for (i = 0; i < 3; ++i)\n"
    "        total = total + helper(samples[i]);\n"
    "    return total;\n"
    "}\n";

constexpr const char* kivdebug_data_screens_util_c =
    "/* The function that main calls. */\n"
    "static int calls;\n"
    "int helper(int n)\n"
    "{\n"
    "    int r;\n"
    "    calls = calls + 1;\n"
    "    r = n * 3;\n"
    "    return r;\n"
    "}\n";
constexpr int data_break_line = 6;

class KivdebugDataScreens : public x_screens::XScreensTest {
protected:
    KivdebugDataScreens() : XScreensTest("vt-kivdebug-data-screens") {}

    void SetUp() override
    {
        SkipWithoutXTools();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", kivdebug_data_screens_main_c}, {"util.c", kivdebug_data_screens_util_c}}));
        // The project browser docked at the left; in the MDI client the
        // source and disassembly windows above, Locals and Globals side by
        // side below them, the command window at the bottom. The layout
        // opens the Locals, Globals and disassembly windows at the start.
        dir.write("home/KIVDEBUG.INI",
                  "[OPTIONS]\nAUTOCMD=YES\nTile=FREE\n[TARGET]\nCHIP=DP256\nEXECMODE=BGNDSTEP\n"
                  "[LayOut]\nSave=NO\nCommand=YES\nDisassembly=YES\nLocals=YES\nGlobals=YES\n"
                  "[KivWindow]\nLeft=0\nTop=0\nRight=1280\nBottom=900\n"
                  "[SrcWindow]\nLeft=0\nTop=0\nRight=560\nBottom=380\n"
                  "[DisaWindow]\nLeft=560\nTop=0\nRight=1010\nBottom=380\n"
                  "[LocalsWindow]\nLeft=0\nTop=380\nRight=505\nBottom=600\n"
                  "[GlobalsWindow]\nLeft=505\nTop=380\nRight=1010\nBottom=600\n"
                  "[CmdWindow]\nLeft=0\nTop=600\nRight=1010\nBottom=780\n");
        dir.write("start.cmd", "output screens.out\nload prog.h12\n");
        ASSERT_NO_FATAL_FAILURE(StartServer());
    }
};

}  // namespace

TEST_F(KivdebugDataScreens, LocalsGlobalsDisassemblyAndProjectBrowserAtABreakpoint)
{
    // A click into the command window (bottom of the MDI client) gives it
    // the focus.
    const pid_t debugger = StartKivdebug("start.cmd", "screens.out", "entry point at", 760, 770);
    ASSERT_GT(debugger, 0);

    // The second call of helper(): n is samples[1], calls is 1.
    ASSERT_TRUE(typed("break util.c:" + std::to_string(data_break_line), "(on)"));
    ASSERT_TRUE(typed("go", "***** breakpoint"));
    ASSERT_TRUE(typed("go", "***** breakpoint"));
    ASSERT_TRUE(wait_for([&] { return title().find("util.c") != std::string::npos; })) << title();
    ASSERT_TRUE(typed("x n", "n = 20"));
    ASSERT_NO_FATAL_FAILURE(screenshot("data-1-locals-globals-at-break"));
    // A step, then one instruction on: Globals follow (calls is 2) and the
    // disassembly window's PC line moves with the PC.
    send("step");
    send("istep");
    ASSERT_TRUE(typed("x calls", "calls = 2"));
    ASSERT_NO_FATAL_FAILURE(screenshot("data-2-after-step-and-istep"));

    // The project browser: the first file of the Files tree opened with its
    // books (functions and variables), then the Variables tab (Ctrl+Tab
    // twice) with a structure's members.
    x("xdotool", {"mousemove", "--window", window, "60", "300", "click", "1"});
    keys({"Home", "Right", "Down", "Right", "Down", "Down", "Right"});
    ASSERT_NO_FATAL_FAILURE(screenshot("data-3-project-files"));
    keys({"ctrl+Tab", "ctrl+Tab", "Home", "Right"});
    ASSERT_NO_FATAL_FAILURE(screenshot("data-4-project-variables"));

    // Quit as a user does; the debugger ends by itself.
    click(760, 770);
    ASSERT_NO_FATAL_FAILURE(QuitKivdebug(debugger));
}
