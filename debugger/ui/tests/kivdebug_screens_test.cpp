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

namespace fs = std::filesystem;

namespace {

constexpr const char* kivdebug_screens_main_c =
    "/* The screenshots' program: a loop in main calls a function of util.c. */\n"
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
constexpr int break_line = 9;

constexpr const char* kivdebug_screens_util_c =
    "/* The function that main calls. */\n"
    "static int calls;\n"
    "int helper(int n)\n"
    "{\n"
    "    calls = calls + 1;\n"
    "    return n * 3;\n"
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

class KivdebugScreens : public ::testing::Test {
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
        for (auto [name, text] : {std::pair{"main.c", kivdebug_screens_main_c}, std::pair{"util.c", kivdebug_screens_util_c}}) {
            dir.write(name, text);
            std::string log;
            ASSERT_EQ(e2e::compile_only(kit, dir.file(name), dir.path().string(), options, &log), 0) << log;
            link.push_back(dir.file(fs::path(name).replace_extension(".o").string()));
        }
        ASSERT_EQ(run_process(link), 0);
        // The windows where they are seen side by side (places in the MDI
        // client's coordinates): the source host and the disassembly window
        // above, the command window below across the whole width.
        dir.write("home/KIVDEBUG.INI",
                  "[OPTIONS]\nAUTOCMD=YES\nTile=FREE\n[TARGET]\nCHIP=DP256\nEXECMODE=BGNDSTEP\n"
                  "[KivWindow]\nLeft=0\nTop=0\nRight=1280\nBottom=900\n"
                  "[SrcWindow]\nLeft=0\nTop=0\nRight=860\nBottom=470\n"
                  "[DisaWindow]\nLeft=860\nTop=0\nRight=1270\nBottom=470\n"
                  "[CmdWindow]\nLeft=0\nTop=475\nRight=1270\nBottom=770\n");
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

    // Xvfb on a display of its own (40 + the minute's last digit, the next
    // free one when that is taken), local connections only, no reset when
    // its last client leaves; ready once a client can connect.
    void StartServer()
    {
        const std::time_t now = std::time(nullptr);
        int first = 40 + static_cast<int>(std::localtime(&now)->tm_min % 10);
        for (int k = 0; k < 10 && display.empty(); ++k) {
            const std::string n = std::to_string(40 + (first - 40 + k) % 10);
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

    test_support::ScratchDir dir{"vt-kivdebug-screens"};
    fs::path shots;
    std::vector<pid_t> children;
    std::string display;
    std::vector<std::string> x_env;
    std::string window;
};

}  // namespace

TEST_F(KivdebugScreens, BreakGoTypedCommandAndStepIntoAnotherFile)
{
    std::vector<std::string> env = x_env;
    env.insert(env.end(), {"KIVDEBUG_HOME=" + dir.file("home"), "QT_QPA_PLATFORM=xcb", "VT_VIRTUAL_CLOCK=1",
                           "XDG_RUNTIME_DIR=" + dir.path().string()});
    const pid_t debugger = spawn({std::string(VT_BIN_DIR) + "/kivdebug", "-b", "-i", "start.cmd"}, env);
    // The program is loaded and the command window shows its output.
    ASSERT_TRUE(wait_for([&] { return output().find("entry point at") != std::string::npos; })) << output();
    ASSERT_TRUE(wait_for([&] {
        window = x("xdotool", {"search", "--onlyvisible", "--pid", std::to_string(debugger), "--name", "Kiv"});
        window = window.substr(0, window.find('\n'));
        return !window.empty();
    }));
    x("xdotool", {"windowactivate", "--sync", window});
    // A click into the command window gives it the focus (the click itself
    // moves no caret).
    x("xdotool", {"mousemove", "--window", window, "640", "700", "click", "1"});

    ASSERT_NO_FATAL_FAILURE(type("break main.c:" + std::to_string(break_line), "(on)"));
    ASSERT_NO_FATAL_FAILURE(type("go", "***** breakpoint"));
    ASSERT_TRUE(wait_for([&] { return title().find("main.c") != std::string::npos; })) << title();
    EXPECT_NE(title().find(std::to_string(break_line)), std::string::npos) << title();
    ASSERT_NO_FATAL_FAILURE(screenshot("1-break-go"));

    ASSERT_NO_FATAL_FAILURE(type("x 6*7", "6*7 = 42"));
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
    x("xdotool", {"type", "--delay", "15", "quit"});
    x("xdotool", {"key", "Return"});
    int status = -1;
    ASSERT_TRUE(wait_for([&] { return ::waitpid(debugger, &status, WNOHANG) == debugger; }));
    std::erase(children, debugger);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
