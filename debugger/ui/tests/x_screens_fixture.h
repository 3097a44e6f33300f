// kivdebug under a real X server (Xvfb) with a window manager (openbox),
// driven as a user drives it: command lines typed with xdotool, screenshots
// of the whole screen with ImageMagick's import, kept in the build tree
// (kivdebug-screens/) to be looked at. The fixture builds the program with
// the kit, starts the server and the window manager on a display of its
// own and ends every process it started. A test is skipped when the X
// tools are not installed.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "tests/e2e/e2e_run.h"
#include "tests/support/scratch_dir.h"

namespace x_screens {

namespace fs = std::filesystem;

// The screenshots' usual program: a loop in main (its call on line 9)
// calls a function of util.c.
constexpr const char* loop_main_c =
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
constexpr const char* helper_util_c =
    "/* The function that main calls. */\n"
    "static int calls;\n"
    "int helper(int n)\n"
    "{\n"
    "    calls = calls + 1;\n"
    "    return n * 3;\n"
    "}\n";

inline bool on_path(const std::string& tool)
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
// limit (a bound for a hung program on a loaded machine, not a pause).
inline bool wait_for(const std::function<bool()>& condition, int limit_seconds = 60)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        ::poll(nullptr, 0, 20);  // yield between checks
    }
    return condition();
}

class XScreensTest : public ::testing::Test {
protected:
    explicit XScreensTest(const char* scratch) : dir(scratch) {}

    // Skips the test when an X tool is missing (the caller returns when
    // IsSkipped()).
    void SkipWithoutXTools()
    {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "xprop"})
            if (!on_path(tool))
                GTEST_SKIP() << tool << " is not installed";
    }

    // Compiles the C sources with +debug and links them into prog.h12 in
    // RAM; makes the screenshot folder.
    void BuildProgram(std::initializer_list<std::pair<const char*, const char*>> sources)
    {
        e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
        e2e::BuildOptions options;
        options.driver_options = {"+debug"};
        fs::copy_file(fs::path(VT_SOURCE_DIR) / "debugger/ui/tests/sessions/ram.lkf", dir.file("ram.lkf"));
        std::vector<std::string> link = {kit.bin + "/vbind", "-o", dir.file("prog.h12"), dir.file("ram.lkf")};
        for (auto [name, text] : sources) {
            dir.write(name, text);
            std::string log;
            ASSERT_EQ(e2e::compile_only(kit, dir.file(name), dir.path().string(), options, &log), 0) << log;
            link.push_back(dir.file(fs::path(name).replace_extension(".o").string()));
        }
        ASSERT_EQ(run_process(link), 0);
        shots = fs::path(VT_BUILD_DIR) / "kivdebug-screens";
        fs::create_directories(shots);
    }

    // The usual start: the program of main.c and util.c, settings that put
    // the source window above the command window (with `more` added), the
    // start command file that loads the program, and the server.
    void SetUpLoopProgram(const std::string& more = "")
    {
        SkipWithoutXTools();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", loop_main_c}, {"util.c", helper_util_c}}));
        dir.write("home/KIVDEBUG.INI",
                  "[OPTIONS]\nAUTOCMD=YES\nTile=FREE\n[TARGET]\nCHIP=DP256\nEXECMODE=BGNDSTEP\n"
                  "[KivWindow]\nLeft=0\nTop=0\nRight=1280\nBottom=900\n"
                  "[SrcWindow]\nLeft=0\nTop=0\nRight=860\nBottom=470\n"
                  "[CmdWindow]\nLeft=0\nTop=475\nRight=1270\nBottom=770\n" +
                      more);
        dir.write("start.cmd", "output screens.out\nload prog.h12\n");
        ASSERT_NO_FATAL_FAILURE(StartServer());
    }

    void TearDown() override
    {
        // A failed test leaves what the screen showed at its end.
        if (HasFailure() && !display.empty()) {
            x("import", {"-window", "root", (shots / (name_of_test() + "-at-failure.png")).string()});
            ADD_FAILURE() << "at the failure: the main window " << window << ", the windows shown:\n"
                          << windows_shown() << "kivdebug's errors:\n"
                          << output("kivdebug.err");
        }
        // Every process this test started, by its id, the newest first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            ::kill(*it, SIGTERM);
            ::waitpid(*it, nullptr, 0);
        }
    }

    // Starts the program in the scratch directory; its error output goes to
    // `errors` (a file there) when one is named.
    pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keep_fd = -1,
                const std::string& errors = "")
    {
        const pid_t parent = ::getpid();
        pid_t pid = ::fork();
        if (pid == 0) {
            // The server, the window manager and kivdebug end with the test
            // even when it ends without its TearDown (a crash, a time-out):
            // none is left running with a display of its own.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(126);
            for (const std::string& e : env)
                ::putenv(const_cast<char*>(e.c_str()));
            if (::chdir(dir.path().c_str()) != 0)
                ::_exit(126);
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            if (!errors.empty()) {
                const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
                ::dup2(err >= 0 ? err : null, 2);
            } else if (std::getenv("VT_SCREENS_VERBOSE") == nullptr) {
                ::dup2(null, 2);
            }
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

    // Xvfb on a display of its own, local connections only, no reset when
    // its last client leaves. The server takes the first free display
    // itself (its lock file is made at once, so two tests starting together
    // cannot both take one) and writes its number to a pipe once a client
    // can connect. Then openbox on it.
    void StartServer()
    {
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        server = spawn({"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", "1280x900x24", "-nolisten",
                        "tcp", "-noreset"},
                       {}, pipe_fds[1]);
        ::close(pipe_fds[1]);
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{pipe_fds[0], POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                continue;
            char c[16];
            const ssize_t n = ::read(pipe_fds[0], c, sizeof c);
            if (n <= 0)
                break;  // the server ended
            number.append(c, static_cast<size_t>(n));
        }
        ::close(pipe_fds[0]);
        if (number.find('\n') != std::string::npos && server > 0)
            display = ":" + number.substr(0, number.find('\n'));
        ASSERT_FALSE(display.empty()) << "no display for Xvfb";
        // The window manager's log and the toolkit's own settings (the file
        // dialog's history) go to the test's directory, not the user's.
        x_env = {"DISPLAY=" + display, "XAUTHORITY=/dev/null", "XDG_CONFIG_HOME=" + dir.file("config"),
                 "XDG_CACHE_HOME=" + dir.file("cache")};
        // openbox announces itself on the root window early in its start,
        // before it manages windows: a window mapped in between is never
        // shown. The command it runs once it has taken the windows already
        // there, just before it handles events, makes the file that tells
        // that it is ready.
        const std::string ready = dir.file("window-manager-ready");
        window_manager = spawn({"openbox", "--startup", "touch '" + ready + "'"}, x_env);
        ASSERT_TRUE(wait_for([&] { return fs::exists(ready); })) << "openbox did not start";
    }

    // Runs an X tool on the display; its standard output (its error output
    // into `errors` when one is given).
    std::string x(const std::string& tool, const std::vector<std::string>& args, std::string* errors = nullptr)
    {
        std::vector<std::string> argv = {"/usr/bin/env", "DISPLAY=" + display, tool};
        argv.insert(argv.end(), args.begin(), args.end());
        int pipe_out[2], pipe_err[2];
        if (::pipe(pipe_out) != 0)
            return {};
        if (::pipe(pipe_err) != 0) {
            ::close(pipe_out[0]);
            ::close(pipe_out[1]);
            return {};
        }
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipe_out[1], 1);
            ::dup2(pipe_err[1], 2);
            for (int fd : {pipe_out[0], pipe_out[1], pipe_err[0], pipe_err[1]})
                ::close(fd);
            std::vector<char*> av;
            for (const std::string& a : argv)
                av.push_back(const_cast<char*>(a.c_str()));
            av.push_back(nullptr);
            ::execv(av[0], av.data());
            ::_exit(127);
        }
        ::close(pipe_out[1]);
        ::close(pipe_err[1]);
        // Both outputs read as they come, so that neither pipe fills.
        std::string text, error_text;
        pollfd p[2] = {{pipe_out[0], POLLIN, 0}, {pipe_err[0], POLLIN, 0}};
        while (p[0].fd >= 0 || p[1].fd >= 0) {
            if (::poll(p, 2, -1) < 0)
                continue;  // a signal
            for (int i = 0; i < 2; ++i) {
                if (p[i].fd < 0 || p[i].revents == 0)
                    continue;
                char buffer[4096];
                const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    (i == 0 ? text : error_text).append(buffer, static_cast<size_t>(n));
                } else {
                    ::close(p[i].fd);
                    p[i].fd = -1;
                }
            }
        }
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
        if (errors != nullptr)
            *errors = error_text;
        return text;
    }

    // The ids (one a line) of the windows xdotool finds by the criteria. A
    // search walks every window of the server and ends with an X error
    // when one of them goes meanwhile: it is made again until it ends
    // without one (the answer would otherwise be "none").
    std::string search(const std::vector<std::string>& criteria)
    {
        std::vector<std::string> args = {"search"};
        args.insert(args.end(), criteria.begin(), criteria.end());
        std::string ids, errors;
        for (int attempt = 0; attempt < 500; ++attempt) {
            ids = x("xdotool", args, &errors);
            if (errors.find("X Error") == std::string::npos)
                break;
            ::poll(nullptr, 0, 20);
        }
        return ids;
    }
    // The first window shown whose whole name is `name` (a pattern, matched
    // whatever the case); "" when there is none.
    std::string shown_window(const std::string& name)
    {
        const std::string ids = search({"--onlyvisible", "--name", "^" + name + "$"});
        return ids.substr(0, ids.find('\n'));
    }

    // The main window of the process among its windows shown: its name is
    // "Kiv", or "Kiv " and what follows (the program, the stop) - not an
    // untitled window of the program, which the window system names
    // "kivdebug", nor "Kiv Help". xdotool joins its criteria with "or"
    // unless told "--all", and matches names whatever their case: the name
    // is checked here again, as it is.
    std::string main_window_of(pid_t pid)
    {
        const std::string ids = search({"--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^Kiv"});
        for (size_t at = 0; at < ids.size();) {
            const size_t end = ids.find('\n', at);
            const std::string id = ids.substr(at, end - at);
            std::string name = x("xdotool", {"getwindowname", id});
            if (!name.empty() && name.back() == '\n')
                name.pop_back();
            if (name == "Kiv" || (name.rfind("Kiv ", 0) == 0 && name.rfind("Kiv Help", 0) != 0))
                return id;
            at = end == std::string::npos ? ids.size() : end + 1;
        }
        return {};
    }

    // Starts kivdebug on the display with the command file; ready once the
    // file `out` holds `ready` (or exists, for an empty text) and its main
    // window is shown. The window is activated and a click at (cx, cy), in
    // the command window, gives that the focus. -1 when it did not come up.
    pid_t StartKivdebug(const std::string& commands, const std::string& out = "screens.out",
                        const std::string& ready = "entry point at", int cx = 640, int cy = 700)
    {
        std::vector<std::string> env = x_env;
        env.insert(env.end(), {"KIVDEBUG_HOME=" + dir.file("home"), "QT_QPA_PLATFORM=xcb", "VT_VIRTUAL_CLOCK=1",
                               "XDG_RUNTIME_DIR=" + dir.path().string()});
        const pid_t pid = spawn({std::string(VT_BIN_DIR) + "/kivdebug", "-b", "-i", commands}, env, -1,
                                dir.file("kivdebug.err"));
        if (!wait_for([&] { return fs::exists(dir.file(out)) && output(out).find(ready) != std::string::npos; })) {
            ADD_FAILURE() << "kivdebug did not come up:\n" << output(out) << "\nits errors:\n" << output("kivdebug.err");
            return -1;
        }
        const bool shown = wait_for([&] {
            window = main_window_of(pid);
            return !window.empty();
        });
        if (!shown) {
            // What the screen shows instead, to be looked at.
            x("import", {"-window", "root", (shots / (name_of_test() + "-no-window.png")).string()});
            ADD_FAILURE() << "no main window; kivdebug " << state_of(pid) << ", Xvfb " << state_of(server) << ", openbox "
                          << state_of(window_manager) << "; the windows shown:\n"
                          << windows_shown() << "its errors:\n"
                          << output("kivdebug.err");
            return -1;
        }
        x("xdotool", {"windowactivate", "--sync", window});
        // The click itself moves no caret.
        click(cx, cy);
        return pid;
    }
    void click(int cx, int cy)
    {
        x("xdotool", {"mousemove", "--window", window, std::to_string(cx), std::to_string(cy), "click", "1"});
    }

    // Quits as a user does (the command typed into the focused command
    // window); the debugger ends by itself, with status 0.
    void QuitKivdebug(pid_t pid)
    {
        send("quit");
        int status = -1;
        ASSERT_TRUE(wait_for([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }));
        std::erase(children, pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                    : "status " + std::to_string(WEXITSTATUS(status)));
    }

    // A file the session writes, empty while it is not there.
    std::string output(const std::string& name = "screens.out")
    {
        return fs::exists(dir.file(name)) ? dir.read(name) : std::string();
    }
    std::string title() { return x("xdotool", {"getwindowname", window}); }

    // Whether a process this test started still runs, or how it ended.
    std::string state_of(pid_t pid)
    {
        int status = 0;
        if (pid <= 0 || ::waitpid(pid, &status, WNOHANG) != pid)
            return pid > 0 ? "runs" : "did not start";
        std::erase(children, pid);
        return WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                   : "ended with status " + std::to_string(WEXITSTATUS(status));
    }

    // The windows of the ids (one a line), a line each: the id and the name.
    std::string names_of(const std::string& ids)
    {
        std::string names;
        for (size_t at = 0; at < ids.size();) {
            const size_t end = ids.find('\n', at);
            const std::string id = ids.substr(at, end - at);
            if (!id.empty())
                names += id + " " + x("xdotool", {"getwindowname", id});
            at = end == std::string::npos ? ids.size() : end + 1;
        }
        return names;
    }
    std::string windows_shown() { return names_of(search({"--onlyvisible", "--name", "."})); }

    // A command line typed into the focused window, with Return.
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

    // A menu of the bar opened by its letter with Alt held, then keys.
    void menu(const char* letter, std::initializer_list<const char*> then = {})
    {
        x("xdotool", {"keydown", "alt", "sleep", "0.05", "key", letter, "sleep", "0.05", "keyup", "alt"});
        keys(then);
    }

    // Types a command line into the focused command window and waits for
    // the text expected after it in the redirection file; false (a failure
    // recorded, a screenshot taken) when it does not come.
    bool typed(const std::string& line, const std::string& expect)
    {
        const size_t before = output().size();
        send(line);
        const bool done = wait_for([&] {
            const std::string text = output();
            return text.size() > before && text.find(expect, before) != std::string::npos;
        });
        if (!done) {
            x("import", {"-window", "root", (shots / (name_of_test() + "-failed.png")).string()});
            const std::string text = output();
            ADD_FAILURE() << line << " gave:\n" << text.substr(std::min(before, text.size()));
        }
        return done;
    }
    // The same; the output that came after the line.
    std::string type(const std::string& line, const std::string& expect)
    {
        const size_t before = output().size();
        typed(line, expect);
        const std::string text = output();
        return text.substr(std::min(before, text.size()));
    }

    // The keyboard back to the command window (of the usual start's
    // places); a command typed there and its answer tell that the window
    // has it.
    void to_command_window()
    {
        click(640, 700);
        type("x 6*7", "6*7 = 42");
    }

    // The whole screen into kivdebug-screens/<name>.png, taken into a file
    // of this process's own and renamed into place, so that a run of the
    // same test beside this one never sees a half-written picture.
    void screenshot(const std::string& name)
    {
        const std::string file = (shots / (name + ".png")).string();
        const std::string taken = (shots / (name + "." + std::to_string(::getpid()) + ".png")).string();
        x("import", {"-window", "root", taken});
        ASSERT_TRUE(fs::exists(taken) && fs::file_size(taken) > 1000) << taken;
        std::error_code error;
        fs::rename(taken, file, error);
        ASSERT_FALSE(error) << file << ": " << error.message();
    }

    static std::string name_of_test()
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return info != nullptr ? info->name() : "screens";
    }

    test_support::ScratchDir dir;
    fs::path shots;
    std::vector<pid_t> children;
    std::string display;
    std::vector<std::string> x_env;
    std::string window;
    pid_t server = -1, window_manager = -1;
};

}  // namespace x_screens
