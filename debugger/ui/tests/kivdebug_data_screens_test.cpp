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

namespace fs = std::filesystem;

namespace {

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
constexpr int break_line = 6;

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

class KivdebugDataScreens : public ::testing::Test {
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
        std::vector<std::string> link = {kit.bin + "/vbind", "-o", dir.file("prog.h12"), dir.file("ram.lkf")};
        for (auto [name, text] : {std::pair{"main.c", kivdebug_data_screens_main_c}, std::pair{"util.c", kivdebug_data_screens_util_c}}) {
            dir.write(name, text);
            std::string log;
            ASSERT_EQ(e2e::compile_only(kit, dir.file(name), dir.path().string(), options, &log), 0) << log;
            link.push_back(dir.file(fs::path(name).replace_extension(".o").string()));
        }
        ASSERT_EQ(run_process(link), 0);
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

    pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keep_fd = -1)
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
                if (fd != keep_fd)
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

    // Xvfb on a display of its own (from 62 upward, the first free one),
    // local connections only, no reset when its last client leaves; ready
    // once a client can connect.
    void StartServer()
    {
        for (int k = 0; k < 10 && display.empty(); ++k) {
            const std::string n = std::to_string(62 + k);
            if (fs::exists("/tmp/.X" + n + "-lock") || fs::exists("/tmp/.X11-unix/X" + n))
                continue;
            pid_t server = spawn({"Xvfb", ":" + n, "-screen", "0", "1280x900x24", "-nolisten", "tcp", "-noreset"}, {});
            display = ":" + n;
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

    // Types a command line into the focused command window and waits for
    // its echo and the output after it in the redirection file.
    void type(const std::string& line, const std::string& expect)
    {
        const size_t before = output().size();
        x("xdotool", {"type", "--delay", "15", line});
        x("xdotool", {"key", "Return"});
        const bool done = wait_for([&] {
            const std::string text = output();
            return text.size() > before && text.find(expect, before) != std::string::npos;
        });
        if (!done)
            x("import", {"-window", "root", (shots / "failed.png").string()});
        ASSERT_TRUE(done) << line << " gave:\n" << output().substr(std::min(before, output().size()));
    }

    void screenshot(const std::string& name)
    {
        const std::string file = (shots / (name + ".png")).string();
        fs::remove(file);
        x("import", {"-window", "root", file});
        ASSERT_TRUE(fs::exists(file) && fs::file_size(file) > 1000) << file;
    }

    // A command line that prints nothing: the next command's output shows
    // that it ran.
    void send(const std::string& line)
    {
        x("xdotool", {"type", "--delay", "15", line});
        x("xdotool", {"key", "Return"});
    }
    // Keys to the focused window.
    void keys(std::initializer_list<const char*> names)
    {
        for (const char* k : names)
            x("xdotool", {"key", "--delay", "30", k});
    }

    test_support::ScratchDir dir{"vt-kivdebug-data-screens"};
    fs::path shots;
    std::vector<pid_t> children;
    std::string display;
    std::vector<std::string> x_env;
    std::string window;
};

}  // namespace

TEST_F(KivdebugDataScreens, LocalsGlobalsDisassemblyAndProjectBrowserAtABreakpoint)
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
    x("xdotool", {"windowactivate", "--sync", window});
    // A click into the command window (bottom of the MDI client) gives it
    // the focus.
    x("xdotool", {"mousemove", "--window", window, "760", "770", "click", "1"});

    // The second call of helper(): n is samples[1], calls is 1.
    ASSERT_NO_FATAL_FAILURE(type("break util.c:" + std::to_string(break_line), "(on)"));
    ASSERT_NO_FATAL_FAILURE(type("go", "***** breakpoint"));
    ASSERT_NO_FATAL_FAILURE(type("go", "***** breakpoint"));
    ASSERT_TRUE(wait_for([&] { return title().find("util.c") != std::string::npos; })) << title();
    ASSERT_NO_FATAL_FAILURE(type("x n", "n = 20"));
    ASSERT_NO_FATAL_FAILURE(screenshot("data-1-locals-globals-at-break"));
    // A step, then one instruction on: Globals follow (calls is 2) and the
    // disassembly window's PC line moves with the PC.
    send("step");
    send("istep");
    ASSERT_NO_FATAL_FAILURE(type("x calls", "calls = 2"));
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
    x("xdotool", {"mousemove", "--window", window, "760", "770", "click", "1"});
    x("xdotool", {"type", "--delay", "15", "quit"});
    x("xdotool", {"key", "Return"});
    int status = -1;
    ASSERT_TRUE(wait_for([&] { return ::waitpid(debugger, &status, WNOHANG) == debugger; }));
    std::erase(children, debugger);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
