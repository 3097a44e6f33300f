// A debugging session kept and restored across a restart of kivdebug under
// a real X server (Xvfb) with a window manager (openbox): windows opened
// through their key bindings, the session saved through the "Session File"
// dialog, kivdebug quit and started again with the windows closed, the
// session loaded through the same dialog. The restored session is saved
// again: the same windows in the same places, the same events and
// monitors; the main window's geometry read back from the X server is the
// same. The second run starts without the first run's window places, so
// that only the session can put the windows back; a stop afterwards leaves them there (a session
// saved once more still has them). Screenshots of both runs are kept in
// the build tree (kivdebug-screens/). Skipped when the X tools are not
// installed.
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
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/e2e/e2e_run.h"
#include "tests/support/scratch_dir.h"
#include "debugger/ui/tests/x_screens_fixture.h"

namespace fs = std::filesystem;

namespace {

using x_screens::wait_for;

constexpr const char* kivdebug_session_screens_main_c =
    "int helper(int n);\n"
    "int total;\n"
    "int main(void)\n"
    "{\n"
    "    int i;\n"
    "    total = 0;\n"
    "    for (i = 0; i < 3; ++i)\n"
    "        total = total + helper(i);\n"
    "    return total;\n"
    "}\n";

constexpr const char* kivdebug_session_screens_util_c =
    "static int calls;\n"
    "int helper(int n)\n"
    "{\n"
    "    calls = calls + 1;\n"
    "    return n * 3;\n"
    "}\n";

// The free arrangement with the source and command windows in place, and
// function keys for the Show menu's Registers (F2), Stack (F3),
// Monitors (F4) and Disassembly (F7), Save Session (F5) and Load Session
// (F6), the variables browsers of the globals (F8) and of the current
// function (F9).
constexpr const char* settings =
    "[OPTIONS]\nAUTOCMD=YES\nTile=FREE\n[TARGET]\nCHIP=DP256\nEXECMODE=BGNDSTEP\n"
    "[KivWindow]\nLeft=0\nTop=0\nRight=1280\nBottom=900\n"
    "[SrcWindow]\nLeft=0\nTop=0\nRight=860\nBottom=470\n"
    "[CmdWindow]\nLeft=0\nTop=475\nRight=1270\nBottom=770\n"
    "[KeyBindings]\n<F2>=310,0,0,0\n<F3>=330,0,0,0\n<F4>=340,0,0,0\n<F5>=132,0,0,0\n<F6>=131,0,0,0\n"
    "<F7>=320,0,0,0\n<F8>=632,0,0,0\n<F9>=630,0,0,0\n";
// The first run's places of the registers and stack windows, away from
// where the window system would put a new window.
constexpr const char* first_places =
    "[RegWindow]\nLeft=620\nTop=60\nRight=800\nBottom=300\n"
    "[StackWindow]\nLeft=300\nTop=260\nRight=700\nBottom=420\n";

// The sections of an INI text: section -> key -> value.
std::map<std::string, std::map<std::string, std::string>> sections(const std::string& text)
{
    std::map<std::string, std::map<std::string, std::string>> out;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            out[section];
        } else if (size_t eq = line.find('='); eq != std::string::npos) {
            out[section][line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return out;
}

class KivdebugSessionScreens : public x_screens::XScreensTest {
protected:
    KivdebugSessionScreens() : XScreensTest("vt-kivdebug-screens") {}

    void SetUp() override
    {
        SkipWithoutXTools();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", kivdebug_session_screens_main_c}, {"util.c", kivdebug_session_screens_util_c}}));
        dir.write("home/KIVDEBUG.INI", std::string(settings) + first_places);
        ASSERT_NO_FATAL_FAILURE(StartServer());
    }
};

}  // namespace

TEST_F(KivdebugSessionScreens, SessionRestoredAfterARestart)
{
    auto start = [&](const std::string& commands, const std::string& out) { return StartKivdebug(commands, out, ""); };
    // The session file last written or read, as KIVDEBUG.INI records it at
    // the very end of the write or the read (after every replayed command
    // and window place): the event a test waits for before it goes on.
    auto recorded = [&](const std::string& name) {
        return wait_for([&] {
            return fs::exists(dir.file("home/KIVDEBUG.INI")) &&
                   sections(dir.read("home/KIVDEBUG.INI"))["Session"]["File"] == name;
        });
    };
    // The "Session File" dialog of the key: the name typed into its file
    // name field, Return; done once the file is written (or read).
    auto session_dialog = [&](const char* key, const std::string& path) {
        x("xdotool", {"key", key});
        std::string dialog;
        const bool up = wait_for([&] {
            dialog = shown_window("Session File");
            return !dialog.empty();
        });
        if (!up)
            x("import", {"-window", "root", (shots / "session-failed.png").string()});
        ASSERT_TRUE(up) << "no Session File dialog after " << key;
        x("xdotool", {"windowactivate", "--sync", dialog});
        x("xdotool", {"key", "ctrl+a"});
        x("xdotool", {"type", "--delay", "10", path});
        x("xdotool", {"key", "Return"});
        ASSERT_TRUE(wait_for([&] { return shown_window("Session File").empty(); }))
            << "the dialog stayed open";
        ASSERT_TRUE(recorded(fs::path(path).filename().string()))
            << "not recorded:\n" << dir.read("home/KIVDEBUG.INI");
    };
    auto quit = [&](pid_t pid) {
        click(640, 700);
        QuitKivdebug(pid);
    };

    // The first run: a program with two breakpoints and a monitor, the
    // registers and stack windows opened by their keys at their places,
    // the disassembly window that the load opened (no source at the entry
    // point) closed by its key.
    // The keys come once the start command file has run to its end (its
    // last line's output is there): a key taken by the file's pumps earlier
    // would close the disassembly window that the replayed monitor opens
    // again.
    dir.write("first.cmd",
              "output first.out\nload prog.h12\nbreak main.c:8\nbreak helper\nmonit total\nx 6*7\n");
    const pid_t first = start("first.cmd", "first.out");
    ASSERT_TRUE(wait_for([&] { return output("first.out").find("6*7 = 42") != std::string::npos; }))
        << output("first.out");
    for (const char* key : {"F2", "F3", "F7"})
        x("xdotool", {"key", key});
    const std::string saved = dir.file("kept.ssn");
    ASSERT_NO_FATAL_FAILURE(session_dialog("F5", saved));
    ASSERT_NO_FATAL_FAILURE(screenshot("session-1-saved"));
    // The main window's place and size as the X server has them (the
    // first line names the window, another one in each run).
    auto geometry_of = [&] {
        const std::string g = x("xdotool", {"getwindowgeometry", window});
        return g.substr(std::min(g.size(), g.find('\n') + 1));
    };
    const std::string geometry = geometry_of();
    EXPECT_NE(geometry.find("Geometry:"), std::string::npos) << geometry;
    auto kept = sections(dir.read("kept.ssn"));
    // Left and top are written one less than the host's.
    EXPECT_EQ(kept["Windows"]["Registers"].rfind("YES,619,59,", 0), 0u) << dir.read("kept.ssn");
    EXPECT_EQ(kept["Windows"]["Stack"], "YES,299,259,700,420") << dir.read("kept.ssn");
    EXPECT_EQ(kept["Windows"]["Disassembly"], "NO") << dir.read("kept.ssn");
    EXPECT_EQ(kept["Events"].size(), 2u) << dir.read("kept.ssn");
    EXPECT_EQ(kept["Monitors"]["1"], "monit total") << dir.read("kept.ssn");
    ASSERT_NO_FATAL_FAILURE(quit(first));

    // The second run starts from the same settings but for the default
    // places of the data windows: no program, the windows closed. The
    // session brings them back.
    dir.write("home/KIVDEBUG.INI", settings);
    dir.write("second.cmd", "output second.out\n");
    const pid_t second = start("second.cmd", "second.out");
    // Restored once the read is recorded: the program loaded, the events
    // and monitors made again, the windows put in their places.
    ASSERT_NO_FATAL_FAILURE(session_dialog("F6", saved));
    const std::string restored_out = output("second.out");
    const size_t loaded = restored_out.find("entry point at");
    ASSERT_NE(loaded, std::string::npos) << restored_out;
    EXPECT_NE(restored_out.find("helper():2:6", loaded), std::string::npos) << restored_out;
    const std::string again = dir.file("again.ssn");
    ASSERT_NO_FATAL_FAILURE(session_dialog("F5", again));
    ASSERT_NO_FATAL_FAILURE(screenshot("session-2-restored"));
    auto restored = sections(dir.read("again.ssn"));
    EXPECT_EQ(restored["Windows"], kept["Windows"]) << dir.read("kept.ssn") << "----\n" << dir.read("again.ssn");
    EXPECT_EQ(restored["Events"], kept["Events"]) << output("second.out");
    EXPECT_EQ(restored["Monitors"], kept["Monitors"]);
    // The window manager places the main window in its own time.
    EXPECT_TRUE(wait_for([&] { return geometry_of() == geometry; })) << geometry_of() << " not " << geometry;

    // The restored breakpoint stops the program; the variables browsers
    // show its globals and the current function. A command typed after the
    // keys is done once they are.
    auto type_second = [&](const std::string& line, const std::string& expect) {
        const size_t before = output("second.out").size();
        x("xdotool", {"mousemove", "--window", window, "640", "700", "click", "1"});
        x("xdotool", {"type", "--delay", "15", line});
        x("xdotool", {"key", "Return"});
        EXPECT_TRUE(wait_for([&] { return output("second.out").find(expect, before) != std::string::npos; }))
            << line << ": " << output("second.out");
    };
    ASSERT_NO_FATAL_FAILURE(type_second("go", "breakpoint"));
    x("xdotool", {"key", "F8"});
    x("xdotool", {"key", "F9"});
    ASSERT_NO_FATAL_FAILURE(type_second("x 6*7", "= 42"));
    ASSERT_NO_FATAL_FAILURE(screenshot("session-3-variables-browsers"));
    // After the stop the windows are where the session put them, and the
    // disassembly window stays closed (the stop is on a source line).
    const std::string stopped = dir.file("stopped.ssn");
    ASSERT_NO_FATAL_FAILURE(session_dialog("F5", stopped));
    // The stacking order is the one the clicks made: the command window,
    // clicked into last, in front.
    auto stopped_windows = sections(dir.read("stopped.ssn"))["Windows"];
    const std::string order = stopped_windows["Order"];
    EXPECT_EQ(order.substr(order.rfind(',') + 1), "Command") << order;
    stopped_windows.erase("Order");
    kept["Windows"].erase("Order");
    EXPECT_EQ(stopped_windows, kept["Windows"]) << dir.read("stopped.ssn");
    ASSERT_NO_FATAL_FAILURE(quit(second));
}

// The "File Load" progress dialog as the load shows it. Loading this small
// program onto the simulated pod takes a few milliseconds, too short to be
// caught; a RAM-for-programming address in flash holds the load at its
// first write, as it would for a user: the flash routine cannot be placed
// there, the erase before the load fails and the load asks whether to
// unsecure the chip, with the dialog showing the file and its first
// section beneath the question. The dialog is moved beside the question
// and the screen taken; No ends the load with "Error loading segment"
// (written after the typed line), and the dialog is gone.
TEST_F(KivdebugSessionScreens, FileLoadProgressWhileTheLoadAsks)
{
    dir.write("home/KIVDEBUG.INI", std::string(settings) + "[FLASH]\nRAMFORPROG=0xC000\n");
    dir.write("load.cmd", "output load.out\n");
    const pid_t pid = StartKivdebug("load.cmd", "load.out", "");
    ASSERT_GT(pid, 0);
    x("xdotool", {"type", "--delay", "15", "load prog.h12"});
    x("xdotool", {"key", "Return"});
    std::string progress, question;
    const bool asked = wait_for([&] {
        progress = shown_window("File Load");
        question = shown_window("Error");
        return !progress.empty() && !question.empty();
    });
    if (!asked)
        x("import", {"-window", "root", (shots / "load-progress-failed.png").string()});
    ASSERT_TRUE(asked) << output("load.out");
    x("xdotool", {"windowmove", "--sync", progress, "40", "60"});
    ASSERT_NO_FATAL_FAILURE(screenshot("load-1-file-load-progress"));
    // No: the load ends with its error, the dialog closes.
    x("xdotool", {"windowactivate", "--sync", question});
    x("xdotool", {"key", "alt+n"});
    ASSERT_TRUE(wait_for([&] { return output("load.out").find("#error: Error loading segment: ") != std::string::npos; }))
        << output("load.out");
    ASSERT_TRUE(wait_for([&] { return shown_window("File Load").empty() && shown_window("Error").empty(); }));
    click(640, 700);
    QuitKivdebug(pid);
}

// A session of twelve windows read back on the screen, tiled: the events
// list among them in its own tile, and the windows in the order they stood
// (the events list opened last, yet under the monitors and the command
// window that stood in front of it).
TEST_F(KivdebugSessionScreens, TwelveWindowsTheEventsListAndTheirStackingOrderComeBack)
{
    const std::string order = "Source,Disassembly,Stack,Registers,Locals,Globals,Data1,Data2,Data3,Events,Monitors,Command";
    dir.write("twelve.ssn",
              "[Load]\nFile=" + dir.file("prog.h12") +
                  "\n[Options]\nTile=HORIZONTAL\n[Windows]\nKiv=YES,0,0,1280,880\n"
                  "Source=YES,4294967295,4294967295,700,400\nDisassembly=YES,10,10,400,300\n"
                  "Command=YES,20,20,600,300\nStack=YES,30,30,400,300\nMonitors=YES,40,40,400,300\n"
                  "Registers=YES,50,50,250,300\nLocals=YES,60,60,400,300\nGlobals=YES,70,70,400,300\n"
                  "Events=YES,80,80,500,200\nOrder=" + order + "\n"
                  "[Data]\n1=D,1000,8,1,2,4,90,400,90,300,data:0x1000\n2=D,1010,8,1,2,4,100,400,100,300,data:total\n"
                  "3=C,1000,110,500,110,300,code:0x1000\n"
                  "[Events]\n1=break main.c:8\n2=break helper()\n[Monitors]\n1=monit total\n");
    dir.write("twelve.cmd", "output twelve.out\nsession /l " + dir.file("twelve.ssn") + "\nsession /s " +
                                dir.file("again.ssn") + "\nx 6*7\n");
    const pid_t pid = StartKivdebug("twelve.cmd", "twelve.out", "6*7 = 42");
    ASSERT_GT(pid, 0);
    ASSERT_NO_FATAL_FAILURE(screenshot("session-4-twelve-tiled"));
    auto again = sections(dir.read("again.ssn"));
    EXPECT_EQ(again["Windows"]["Order"], order) << dir.read("again.ssn");
    // The events list took a tile of its own, as every window did.
    EXPECT_NE(again["Windows"]["Events"], "YES,79,79,500,200") << dir.read("again.ssn");
    // The process ends with the test.
}
