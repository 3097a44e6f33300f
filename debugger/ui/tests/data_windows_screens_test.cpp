// The data windows of kivdebug under a real X server (Xvfb) with a window
// manager (openbox): a session file opens the memory window over a C
// array, the register, stack and Monitors windows and a real-time monitor
// beside the source; a breakpoint stops the program in a function, a step
// changes the array and a structure. Commands are typed into the command
// window with xdotool; screenshots of the whole screen (ImageMagick's
// import) are kept in the build tree (kivdebug-screens/) to be looked at.
// The session written at the end tells which windows were open and where.
// Skipped when the X tools are not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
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

constexpr const char* data_windows_screens_shapes_c =
    "/* The data windows' program: scale() changes an array and a structure. */\n"
    "struct point { int x; int y; };\n"
    "struct shape { struct point at; unsigned char tag[3]; char name[4]; };\n"
    "struct shape s = {{1, 2}, {7, 8, 9}, \"box\"};\n"
    "unsigned char bytes[8] = {17, 34, 51, 68, 85, 102, 119, 136};\n"
    "int scale(int n, int k)\n"
    "{\n"
    "    bytes[n] = bytes[n] + k;\n"
    "    s.tag[1] = 42;\n"
    "    return n * k;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    s.at.x = scale(s.at.y, 3);\n"
    "    return s.at.x;\n"
    "}\n";

// The places of the windows in the MDI client (left, top, right, bottom).
struct Place {
    int left, top, right, bottom;
};
// The project browser takes the main window's left side: the MDI client
// is about 1000 by 800 pixels.
constexpr Place source_place{0, 0, 500, 300};
constexpr Place registers_place{500, 0, 640, 300};
constexpr Place stack_place{640, 0, 1000, 140};
constexpr Place monitors_place{640, 140, 1000, 300};
constexpr Place memory_place{0, 305, 500, 480};
constexpr Place rt_monitors_place{500, 305, 1000, 480};
constexpr Place command_place{0, 485, 1000, 790};

// A [Windows] entry: "YES," and left - 1, top - 1, right, bottom.
// Numbers of a session file are unsigned 32-bit texts (-1 is 4294967295).
std::string number(int n) { return std::to_string(static_cast<uint32_t>(n)); }
std::string host_entry(const Place& p)
{
    return "YES," + number(p.left - 1) + "," + number(p.top - 1) + "," + number(p.right) + "," + number(p.bottom);
}
// Left, right, top and bottom, each one less: a [Data] entry's place, and
// the real-time monitors' saved place (signed there).
std::string lrtb(const Place& p)
{
    return number(p.left - 1) + "," + number(p.right - 1) + "," + number(p.top - 1) + "," + number(p.bottom - 1);
}
std::string signed_lrtb(const Place& p)
{
    return std::to_string(p.left - 1) + "," + std::to_string(p.right - 1) + "," + std::to_string(p.top - 1) + "," +
           std::to_string(p.bottom - 1);
}

class DataWindowScreens : public x_screens::XScreensTest {
protected:
    DataWindowScreens() : XScreensTest("vt-data-screens") {}

    void SetUp() override
    {
        SkipWithoutXTools();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"shapes.c", data_windows_screens_shapes_c}}));
        dir.write("home/KIVDEBUG.INI",
                  "[OPTIONS]\nAUTOCMD=YES\nTile=FREE\n[TARGET]\nCHIP=DP256\nEXECMODE=BGNDSTEP\n"
                  "[KivWindow]\nLeft=0\nTop=0\nRight=1280\nBottom=900\n"
                  "[SrcWindow]\nLeft=0\nTop=0\nRight=860\nBottom=470\n"
                  "[CmdWindow]\nLeft=0\nTop=475\nRight=1270\nBottom=770\n"
                  "[RtMonWindow]\nPosition=" +
                      signed_lrtb(rt_monitors_place) + "\n");
        dir.write("start.cmd", "output screens.out\nload prog.h12\n");
        ASSERT_NO_FATAL_FAILURE(StartServer());
    }
};

}  // namespace

TEST_F(DataWindowScreens, MemoryRegistersStackAndMonitorsBesideTheSourceAfterABreakAndAStep)
{
    const pid_t debugger = StartKivdebug("start.cmd");
    ASSERT_GT(debugger, 0);

    // The array's address, for the memory window of the session.
    const std::string address_text = type("x /x &bytes", "0x");
    const size_t hex = address_text.find("0x", address_text.find("&bytes"));
    ASSERT_NE(hex, std::string::npos) << address_text;
    const unsigned long address = std::stoul(address_text.substr(hex + 2), nullptr, 16);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%lx", address);

    dir.write("data.ssn", "[Options]\nTile=FREE\n[Windows]\nKiv=YES,0,0,1280,900\nSource=" + host_entry(source_place) +
                              "\nDisassembly=NO\nCommand=" + host_entry(command_place) +
                              "\nStack=" + host_entry(stack_place) + "\nMonitors=" + host_entry(monitors_place) +
                              "\nRegisters=" + host_entry(registers_place) + "\n[Data]\n1=D," + digits +
                              ",8,1,1,4," + lrtb(memory_place) + "\n[Monitors]\n1=monit s\n[RTMonitors]\n"
                              "1=rmonit bytes\n2=rmonit /x s.at.x\n");
    // The session's windows open (and the disassembly, as the program
    // counter has no source). The result of the command after it tells
    // that the session is read: from then on no window opens, and the
    // click gives the keyboard to the command window whether or not it
    // has taken it back yet.
    dir.write("session.cmd", "session /l data.ssn\nx 6*7\n");
    type("input session.cmd", "6*7 = 42");
    click(640, 700);

    type("break shapes.c:8", "(on)");
    type("go", "***** breakpoint");
    ASSERT_TRUE(wait_for([&] { return title().find("scale") != std::string::npos; })) << title();
    const std::string stopped = title();
    type("x 6*7", "6*7 = 42");
    ASSERT_NO_FATAL_FAILURE(screenshot("data-1-break"));

    // A step changes bytes[2]: the memory window marks it, the registers
    // that changed are blue, the monitors follow.
    x("xdotool", {"type", "--delay", "15", "step"});
    x("xdotool", {"key", "Return"});
    ASSERT_TRUE(wait_for([&] { return title() != stopped; })) << title();
    const std::string changed = type("x bytes[2]", "bytes[2] = ");
    EXPECT_NE(changed.find("bytes[2] = 54"), std::string::npos) << changed;
    ASSERT_NO_FATAL_FAILURE(screenshot("data-2-step"));

    // The windows as a session keeps them: all open, at their places.
    x("xdotool", {"type", "--delay", "15", "session /s after.ssn"});
    x("xdotool", {"key", "Return"});
    ASSERT_TRUE(wait_for([&] { return fs::exists(dir.file("after.ssn")); }));
    type("x 6*7", "6*7 = 42");
    const std::string after = dir.read("after.ssn");
    for (const std::string& line :
         {"Registers=" + host_entry(registers_place), "Stack=" + host_entry(stack_place),
          "Monitors=" + host_entry(monitors_place), "Source=" + host_entry(source_place),
          "[Data]\n1=D," + std::string(digits) + ",8,1,1,4," + lrtb(memory_place),
          std::string("[Monitors]\n1=monit s\n"), std::string("[RTMonitors]\n1=rmonit bytes\n2=rmonit /x s.at.x\n")})
        EXPECT_NE(after.find(line), std::string::npos) << line << "\nin\n" << after;

    ASSERT_NO_FATAL_FAILURE(QuitKivdebug(debugger));
    // The real-time monitors' window kept its place when the program ended.
    const std::string ini = dir.read("home/KIVDEBUG.INI");
    EXPECT_NE(ini.find("Position=" + signed_lrtb(rt_monitors_place)), std::string::npos) << ini;
}

// The start command file's lines and the report of its run, and the report
// of a run chosen from the Debug menu, stand on lines of their own with
// the prompt after them; a code and a data memory window beside the
// source show the memory windows' icon; the tool bar's field counts the
// active code events.
TEST_F(DataWindowScreens, OutputBeforeThePromptMemoryWindowIconsAndTheEventCount)
{
    dir.write("run.cmd", "output screens.out\nload prog.h12\nbreak shapes.c:8\ngo\n");
    const pid_t debugger = StartKivdebug("run.cmd", "screens.out", "***** breakpoint");
    ASSERT_GT(debugger, 0);
    ASSERT_TRUE(wait_for([&] { return title().find("scale") != std::string::npos; })) << title();

    // The PC and the array, for a code and a data window of the session.
    const std::string registers = type("regs", "pc:");
    const size_t pc_at = registers.find("pc:");
    ASSERT_NE(pc_at, std::string::npos) << registers;
    const unsigned long pc = std::stoul(registers.substr(pc_at + 3), nullptr, 16);
    const std::string address_text = type("x /x &bytes", "0x");
    const size_t hex = address_text.find("0x", address_text.find("&bytes"));
    ASSERT_NE(hex, std::string::npos) << address_text;
    const unsigned long bytes = std::stoul(address_text.substr(hex + 2), nullptr, 16);
    char code_digits[16], data_digits[16];
    std::snprintf(code_digits, sizeof code_digits, "%lx", pc);
    std::snprintf(data_digits, sizeof data_digits, "%lx", bytes);
    constexpr Place code_place{500, 0, 1000, 300};
    dir.write("marks.ssn", "[Options]\nTile=FREE\n[Windows]\nKiv=YES,0,0,1280,900\nSource=" + host_entry(source_place) +
                               "\nCommand=" + host_entry(command_place) + "\n[Data]\n1=C," + code_digits + "," +
                               lrtb(code_place) + ",code:pc\n2=D," + data_digits + ",8,1,1,4," + lrtb(memory_place) +
                               ",data:bytes\n");
    dir.write("session.cmd", "session /l marks.ssn\nx 6*7\n");
    type("input session.cmd", "6*7 = 42");
    click(640, 700);
    ASSERT_NO_FATAL_FAILURE(screenshot("marks-1-start-file-and-memory-windows"));

    // Debug > Go, as a user chooses it: the program runs to its end (the
    // disassembly window opens, there being no source at the end; a click
    // gives the keyboard back to the command window).
    const size_t before = output().size();
    keys({"alt+d", "g"});
    ASSERT_TRUE(wait_for([&] { return output().find("program ended", before) != std::string::npos; }))
        << output().substr(before);
    click(640, 700);
    type("x 6*7", "6*7 = 42");
    ASSERT_NO_FATAL_FAILURE(screenshot("marks-2-menu-go"));
    ASSERT_NO_FATAL_FAILURE(QuitKivdebug(debugger));
}
