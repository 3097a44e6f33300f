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

namespace fs = std::filesystem;

namespace {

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

bool on_path(const std::string& tool)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t colon = dirs.find(':', start);
        if (colon == std::string::npos)
            colon = dirs.size();
        if (::access((dirs.substr(start, colon - start) + "/" + tool).c_str(), X_OK) == 0)
            return true;
        start = colon + 1;
    }
    return false;
}

// Waits for the condition, checking it again and again, for at most the
// limit (a bound for a hung program, not a pause).
bool wait_for(const std::function<bool()>& condition, int limit_seconds = 15)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        ::poll(nullptr, 0, 20);  // yield between checks
    }
    return condition();
}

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

class DataWindowScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "xprop"})
            if (!on_path(tool))
                GTEST_SKIP() << tool << " is not installed";
        e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
        e2e::BuildOptions options;
        options.driver_options = {"+debug"};
        fs::copy_file(fs::path(VT_SOURCE_DIR) / "debugger/ui/tests/sessions/ram.lkf", dir.file("ram.lkf"));
        dir.write("shapes.c", data_windows_screens_shapes_c);
        std::string log;
        ASSERT_EQ(e2e::compile_only(kit, dir.file("shapes.c"), dir.path().string(), options, &log), 0) << log;
        ASSERT_EQ(run_process({kit.bin + "/vbind", "-o", dir.file("prog.h12"), dir.file("ram.lkf"),
                               dir.file("shapes.o")}),
                  0);
        dir.write("home/KIVDEBUG.INI",
                  "[OPTIONS]\nAUTOCMD=YES\nTile=FREE\n[TARGET]\nCHIP=DP256\nEXECMODE=BGNDSTEP\n"
                  "[KivWindow]\nLeft=0\nTop=0\nRight=1280\nBottom=900\n"
                  "[SrcWindow]\nLeft=0\nTop=0\nRight=860\nBottom=470\n"
                  "[CmdWindow]\nLeft=0\nTop=475\nRight=1270\nBottom=770\n"
                  "[RtMonWindow]\nPosition=" +
                      signed_lrtb(rt_monitors_place) + "\n");
        dir.write("start.cmd", "output screens.out\nload prog.h12\n");
        shots = fs::path(VT_BUILD_DIR) / "kivdebug-screens";
        fs::create_directories(shots);
        ASSERT_NO_FATAL_FAILURE(StartServer());
    }

    void TearDown() override
    {
        // Every process this test started, by its id, the newest first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            ::kill(*it, SIGTERM);
            ::waitpid(*it, nullptr, 0);
        }
    }

    pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env)
    {
        pid_t pid = ::fork();
        if (pid == 0) {
            for (const std::string& e : env)
                ::putenv(const_cast<char*>(e.c_str()));
            ::chdir(dir.path().c_str());
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            if (std::getenv("VT_SCREENS_VERBOSE") == nullptr)
                ::dup2(null, 2);
            for (int fd = 3; fd < 256; ++fd)
                ::close(fd);
            std::vector<char*> av;
            for (const std::string& a : argv)
                av.push_back(const_cast<char*>(a.c_str()));
            av.push_back(nullptr);
            ::execvp(av[0], av.data());
            ::_exit(127);
        }
        if (pid > 0)
            children.push_back(pid);
        return pid;
    }

    // Xvfb on a display of its own (from 63 upwards, the first free one),
    // local connections only, no reset when its last client leaves; ready
    // once a client can connect.
    void StartServer()
    {
        for (int n = 63; n < 73 && display.empty(); ++n) {
            const std::string number = std::to_string(n);
            if (fs::exists("/tmp/.X" + number + "-lock") || fs::exists("/tmp/.X11-unix/X" + number))
                continue;
            pid_t server =
                spawn({"Xvfb", ":" + number, "-screen", "0", "1280x900x24", "-nolisten", "tcp", "-noreset"}, {});
            display = ":" + number;
            int status = 0;
            const bool up = wait_for([&] {
                return ::waitpid(server, &status, WNOHANG) == server ||
                       x("xdotool", {"getdisplaygeometry"}).find("1280 900") != std::string::npos;
            });
            if (!up || ::waitpid(server, &status, WNOHANG) != 0) {
                // It could not take the display (another server came first).
                ::kill(server, SIGTERM);
                ::waitpid(server, nullptr, 0);
                std::erase(children, server);
                display.clear();
            }
        }
        ASSERT_FALSE(display.empty()) << "no display for Xvfb";
        x_env = {"DISPLAY=" + display, "XAUTHORITY=/dev/null"};
        spawn({"openbox"}, x_env);
        ASSERT_TRUE(wait_for([&] { return x("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                                          std::string::npos; }))
            << "openbox did not start";
    }

    // Runs an X tool on the display; its standard output.
    std::string x(const std::string& tool, const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {"/usr/bin/env", "DISPLAY=" + display, tool};
        argv.insert(argv.end(), args.begin(), args.end());
        int pipe_out[2];
        if (::pipe(pipe_out) != 0)
            return {};
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipe_out[1], 1);
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 2);
            ::close(pipe_out[0]);
            ::close(pipe_out[1]);
            std::vector<char*> av;
            for (const std::string& a : argv)
                av.push_back(const_cast<char*>(a.c_str()));
            av.push_back(nullptr);
            ::execv(av[0], av.data());
            ::_exit(127);
        }
        ::close(pipe_out[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe_out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        ::close(pipe_out[0]);
        ::waitpid(pid, nullptr, 0);
        return text;
    }

    std::string output() { return dir.read("screens.out"); }
    std::string title() { return x("xdotool", {"getwindowname", window}); }

    // A click into the command window gives it the focus (the click itself
    // moves no caret).
    void focus_command_window()
    {
        x("xdotool", {"windowactivate", "--sync", window});
        x("xdotool", {"mousemove", "--window", window, "640", "700", "click", "1"});
    }

    // Types a command line into the focused command window and waits for
    // the output after it in the redirection file; the output from there.
    std::string type(const std::string& line, const std::string& expect)
    {
        const size_t before = output().size();
        x("xdotool", {"type", "--delay", "15", line});
        x("xdotool", {"key", "Return"});
        const bool done = wait_for([&] {
            const std::string text = output();
            return text.size() > before && text.find(expect, before) != std::string::npos;
        });
        if (!done)
            x("import", {"-window", "root", (shots / "data-failed.png").string()});
        EXPECT_TRUE(done) << line << " gave:\n" << output().substr(std::min(before, output().size()));
        const std::string text = output();
        return text.substr(std::min(before, text.size()));
    }

    void screenshot(const std::string& name)
    {
        const std::string file = (shots / (name + ".png")).string();
        fs::remove(file);
        x("import", {"-window", "root", file});
        ASSERT_TRUE(fs::exists(file) && fs::file_size(file) > 1000) << file;
    }

    test_support::ScratchDir dir{"vt-data-screens"};
    fs::path shots;
    std::vector<pid_t> children;
    std::string display;
    std::vector<std::string> x_env;
    std::string window;
};

}  // namespace

TEST_F(DataWindowScreens, MemoryRegistersStackAndMonitorsBesideTheSourceAfterABreakAndAStep)
{
    std::vector<std::string> env = x_env;
    env.insert(env.end(), {"KIVDEBUG_HOME=" + dir.file("home"), "QT_QPA_PLATFORM=xcb", "VT_VIRTUAL_CLOCK=1",
                           "XDG_RUNTIME_DIR=" + dir.path().string()});
    const pid_t debugger = spawn({std::string(VT_BIN_DIR) + "/kivdebug", "-b", "-i", "start.cmd"}, env);
    ASSERT_TRUE(wait_for([&] { return output().find("entry point at") != std::string::npos; })) << output();
    ASSERT_TRUE(wait_for([&] {
        window = x("xdotool", {"search", "--onlyvisible", "--pid", std::to_string(debugger), "--name", "Kiv"});
        window = window.substr(0, window.find('\n'));
        return !window.empty();
    }));
    focus_command_window();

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
    // The session's windows open; the next command runs once it is read.
    x("xdotool", {"type", "--delay", "15", "session /l data.ssn"});
    x("xdotool", {"key", "Return"});
    focus_command_window();
    type("x 6*7", "6*7 = 42");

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

    x("xdotool", {"type", "--delay", "15", "quit"});
    x("xdotool", {"key", "Return"});
    int status = -1;
    ASSERT_TRUE(wait_for([&] { return ::waitpid(debugger, &status, WNOHANG) == debugger; }));
    std::erase(children, debugger);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The real-time monitors' window kept its place when the program ended.
    const std::string ini = dir.read("home/KIVDEBUG.INI");
    EXPECT_NE(ini.find("Position=" + signed_lrtb(rt_monitors_place)), std::string::npos) << ini;
}
