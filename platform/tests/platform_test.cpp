// Processes, temporary names, wildcard search and the other system services.
#include <gtest/gtest.h>

#include <atomic>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/batch_heap.h"
#include "platform/environ.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "platform/process.h"
#include "platform/selfpath.h"
#include "platform/tempname.h"
#include "platform/wildcard.h"

namespace fs = std::filesystem;

namespace {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name make the directory unique, so runs side by side do
        // not remove each other's files.
        dir = fs::temp_directory_path() /
              ("vtplat" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // A file that cannot be opened reads as an empty string, so a missing file fails a comparison
    // with text instead of stopping the test.
    std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};

// An exit gives the child's own code, a death by signal 128 plus the signal's number, and a
// program that cannot be started, or an empty argument list, gives -1.
TEST(RunProcess, Statuses) {
    struct Case {
        std::vector<std::string> argv;
        int status;
    };
    const Case cases[] = {
        {{"/bin/sh", "-c", "exit 0"}, 0},
        {{"/bin/sh", "-c", "exit 3"}, 3},
        {{"/bin/sh", "-c", "exit 2"}, 2},
        {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
        {{"/bin/sh", "-c", "kill -SEGV $$"}, 128 + SIGSEGV},
        {{"/nonexistent/program"}, -1},  // cannot start
        {{}, -1},
    };
    for (const auto& k : cases) {
        // Starts at -1 so the check proves that run_process writes it: 143 - 128 = 15 for SIGTERM,
        // and 0 when no signal ended the child or nothing was started.
        int signal = -1;
        EXPECT_EQ(run_process(k.argv, {}, &signal), k.status) << ::testing::PrintToString(k.argv);
        EXPECT_EQ(signal, k.status > 128 ? k.status - 128 : 0) << ::testing::PrintToString(k.argv);
    }
}

// A child that an interrupt handler ends through end_running_process gets the
// interrupt itself and is waited for.
TEST_F(PlatformTest, RunningProcessIsEndedFromTheInterruptHandler) {
    const std::string mark = (dir / "ended").string();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The handler ends its process, so all of this runs in a fork and the parent judges it by exit
    // code and mark file.
    if (pid == 0) {
        install_interrupt_handler([](int) {
            end_running_process();
            _exit(2);
        });
        ::alarm(5);
        // The mark path is the shell's $0. The shell sets its trap first and then interrupts its
        // parent, the forked process, whose handler passes the interrupt back. The sleeps are
        // short because a shell runs a trap only after its foreground command is done. The alarm
        // ends the fork if the interrupt never arrives.
        run_process({"/bin/sh", "-c", "trap 'echo x > \"$0\"; exit 2' INT; kill -INT $PPID; "
                                      "while :; do sleep 0.05; done", mark});
        _exit(1);
    }
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    ASSERT_TRUE(WIFEXITED(raw));
    // 2 comes from the handler; 1 would mean that run_process had returned first.
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    // The mark is written by the shell's trap, so finding it complete shows that the handler did
    // not leave before the shell had finished.
    EXPECT_EQ(slurp(mark), "x\n");
}

// What an output of each kind of name becomes: regular files are replaced
// whole and keep their mode, links and pipes stay what they are, a directory
// is refused.
TEST_F(PlatformTest, OutputFilesByKindOfName) {
    const fs::path out = dir / "out";
    // Commits through the same pointer it opened and expects it to be cleared. False stands for a
    // refused open as well as for a failed commit.
    auto write = [&](const std::string& text) {
        std::FILE* f = create_output_file(out.string());
        if (!f) return false;
        std::fputs(text.c_str(), f);
        return commit_output_file(f) && f == nullptr;
    };
    auto names = [&] {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    };

    EXPECT_TRUE(write("new"));  // a new name
    EXPECT_EQ(slurp(out), "new");
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(write("again"));  // an existing file: replaced, mode kept
    EXPECT_EQ(slurp(out), "again");
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::remove(out);

    std::ofstream(dir / "target") << "old";
    // The link's target is relative, so it has to be resolved against the link's directory and not
    // the current one.
    fs::create_symlink("target", out);
    EXPECT_TRUE(write("through"));
    EXPECT_TRUE(fs::is_symlink(out));
    EXPECT_EQ(slurp(dir / "target"), "through");
    fs::remove(out);
    fs::remove(dir / "target");

    ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
    // The reader must be there first: opening a FIFO for writing blocks until someone reads.
    // O_NONBLOCK lets the reader itself open without a writer.
    int reader = ::open(out.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_TRUE(write("piped"));
    char buffer[16] = {};
    // The buffer is zeroed and larger than the 5 bytes, so it can be taken as a terminated string
    // below.
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer), "piped");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(out));
    fs::remove(out);

    fs::create_directory(out);
    EXPECT_FALSE(write("x"));
    EXPECT_TRUE(fs::is_directory(out));
    fs::remove(out);
    EXPECT_EQ(create_output_file((dir / "no" / "such").string()), nullptr);
    // Each case removed its own files, so any name found here would be a leftover of the output
    // code.
    EXPECT_TRUE(names().empty()) << "no temporary file is left";
}

// Until it is committed an output leaves the named file as it was; discarding
// it removes only what was written, or on request a regular file of the name.
TEST_F(PlatformTest, DiscardedOutputsLeaveTheNamedFile) {
    const std::string out = (dir / "out").string();
    std::ofstream(out) << "old";
    std::FILE* f = create_output_file(out);
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    // Pushes the bytes out of the stream's buffer, so the unchanged file below shows that they
    // went elsewhere and were not merely held back.
    std::fflush(f);
    EXPECT_EQ(slurp(out), "old");
    discard_output_file(f);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(slurp(out), "old");

    f = create_output_file(out);
    // Nothing was written this time, yet the old file goes, because the second argument asks for
    // the named file to be removed too.
    discard_output_file(f, true);
    EXPECT_FALSE(fs::exists(out));

    std::ofstream(dir / "target") << "kept";
    fs::create_symlink("target", out);
    f = create_output_file(out, true);  // in place: an error file
    discard_output_file(f, true);
    // With a link as the name, the same request removes neither the link nor its target.
    EXPECT_TRUE(fs::is_symlink(out));
    EXPECT_TRUE(fs::exists(dir / "target"));
    // A link is left alone, and that still counts as success; the return value does not tell
    // whether something was removed.
    EXPECT_TRUE(remove_regular_file(out));
    EXPECT_TRUE(fs::is_symlink(out));
    EXPECT_TRUE(remove_regular_file((dir / "target").string()));
    EXPECT_FALSE(fs::exists(dir / "target"));
}

// A write that fails (here: a file-size limit, as a full disk) makes the
// commit fail and leaves the named file as it was.
TEST_F(PlatformTest, OutputWriteFailureIsReported) {
    const std::string out = (dir / "out").string();
    std::ofstream(out) << "old";
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Files may grow to 4 bytes only. With SIGXFSZ ignored a longer write fails with an error
        // instead of killing the process.
        struct rlimit limit {4, 4};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::FILE* f = create_output_file(out);
        if (!f) _exit(3);
        // These 22 bytes may sit in the stream's buffer, so the failure may show only when the
        // commit flushes them; the result to test is the commit's.
        std::fputs("longer than four bytes", f);
        _exit(commit_output_file(f) ? 0 : 1);
    }
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    // 1 means the commit failed as wanted, 0 that it wrongly succeeded, and 3 that the output
    // could not be opened.
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(slurp(out), "old");
    // The one entry left is the old file itself, so the failed commit has cleared away its
    // temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Outputs still open at an interrupt or at exit() are taken away; an error
// file (written in place) stays at exit() with the messages written to it.
TEST_F(PlatformTest, OpenOutputsGoAtInterruptAndExit) {
    const std::string out = (dir / "out").string();
    const std::string log = (dir / "log").string();
    for (bool by_signal : {true, false}) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // _exit runs no exit handlers, so at a signal the outputs must already have been
            // removed when this handler is called.
            install_interrupt_handler([](int) { _exit(2); });
            std::FILE* f = create_output_file(out);
            std::FILE* g = create_output_file(log, true);
            if (!f || !g) _exit(3);
            std::fputs("partial", f);
            // Puts part of the output on disk, so there is something to take away.
            std::fflush(f);
            if (by_signal) std::raise(SIGINT);
            std::exit(1);
        }
        int raw = 0;
        ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
        EXPECT_EQ(WEXITSTATUS(raw), by_signal ? 2 : 1);
        EXPECT_FALSE(fs::exists(out)) << by_signal;
        // The log survives exit() only; at the interrupt it is removed along with the other
        // output.
        EXPECT_EQ(fs::exists(log), !by_signal);
        // Removing a missing file is no error, so this serves both passes and leaves the directory
        // empty for the next check.
        fs::remove(log);
        EXPECT_TRUE(fs::is_empty(dir)) << by_signal;
    }
}

TEST_F(PlatformTest, ArgumentsReachTheChildVerbatim) {
    const std::string out = (dir / "args.txt").string();
    // The output path becomes the shell's $0, so the loop sees only the arguments after it. Each
    // is printed with a bar behind it, which makes the empty one visible as two bars in a row.
    std::vector<std::string> argv{"/bin/sh", "-c", "for a; do printf '%s|' \"$a\"; done > \"$0\"",
                                  out, "a b", "\"q\"", "$HOME", "", "x;y"};
    ASSERT_EQ(run_process(argv), 0);
    EXPECT_EQ(slurp(out), "a b|\"q\"|$HOME||x;y|");
}

TEST_F(PlatformTest, OnlyListedDescriptorsAreInherited) {
    const std::string out = (dir / "fd.txt").string();
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The script names the descriptor by its number in this process, so the child must receive it
    // under the same number.
    const std::string script = "echo hello >&" + std::to_string(fd);
    EXPECT_NE(run_process({"/bin/sh", "-c", script}), 0);  // closed in the child
    EXPECT_EQ(run_process({"/bin/sh", "-c", script}, {fd}), 0);
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);  // the mark is back afterwards
    ::close(fd);
    // The text appears once: the first run failed at the closed descriptor and wrote nothing.
    EXPECT_EQ(slurp(out), "hello\n");
}

TEST_F(PlatformTest, TempNamesAreNewReservedFilesInTheDirectory) {
    const std::string d = dir.string();
    // With no separator, a slash or a backslash at the end, the file must land in the same
    // directory; a backslash left as it is would become part of the name.
    for (const std::string& directory : {d, d + "/", d + "\\"}) {
        std::string a = make_temp_name(directory);
        std::string b = make_temp_name(directory);
        ASSERT_FALSE(a.empty()) << directory;
        EXPECT_NE(a, b);
        EXPECT_EQ(fs::path(a).parent_path(), dir) << a;
        EXPECT_TRUE(fs::exists(a));
        EXPECT_EQ(fs::file_size(a), 0u);
    }
    EXPECT_EQ(make_temp_name(d + "/no/such/dir"), "");

    // "" means the current directory
    fs::path saved = fs::current_path();
    // The current directory belongs to the whole process. It is put back before the assertion,
    // which could leave the test early.
    fs::current_path(dir);
    std::string here = make_temp_name("");
    fs::current_path(saved);
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(here.find('/'), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / here));
}

TEST(Wildcard, Matching) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // Case counts, a question mark takes exactly one character, a star may take none, and the dot
    // in *.* must really be there, so noext does not match.
    const Case cases[] = {
        {"*.c", "a.c", true},      {"*.c", "a.C", false},     {"*.c", "x.cc", false},
        {"a?c", "abc", true},      {"a?c", "ac", false},      {"*", "", true},
        {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxbyy", false}, {"*.*", "noext", false},
        {"??", "ab", true},        {"", "", true},            {"", "a", false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(wildcard_match(k.pattern, k.name), k.match) << k.pattern << " ~ " << k.name;
}

TEST_F(PlatformTest, WildcardSearchIsSortedKeepsCaseAndIncludesDirectories) {
    fs::create_directories(dir / "Dir.c");
    for (const char* name : {"b.c", "B.c", "a.c", "A.h", "ab.c"}) std::ofstream(dir / name);
    const std::string d = dir.string();
    // The order is by character code: capitals come before small letters, and a.c before ab.c
    // because the dot sorts before b. Dir.c is a directory and is listed all the same.
    EXPECT_EQ(find_wildcard_matches(d + "/*.c"),
              (std::vector<std::string>{"B.c", "Dir.c", "a.c", "ab.c", "b.c"}));
    // The backslash separates directory and pattern here. The pattern takes names of three
    // characters, which leaves out ab.c and Dir.c.
    EXPECT_EQ(find_wildcard_matches(d + "\\?.?"),
              (std::vector<std::string>{"A.h", "B.c", "a.c", "b.c"}));
    EXPECT_TRUE(find_wildcard_matches(d + "/*.zz").empty());
    EXPECT_TRUE(find_wildcard_matches(d + "/none/*.c").empty());
}

TEST(SelfPath, IsTheRunningExecutable) {
    std::string self = self_program_path("ignored");
    EXPECT_TRUE(fs::path(self).is_absolute());
    // On Linux /proc/self/exe leads to the running program, so this compares the files themselves
    // and not the spelling of their paths.
    EXPECT_TRUE(fs::equivalent(self, "/proc/self/exe"));
}

// A signal handler may write only certain kinds of object; volatile sig_atomic_t is the plain type
// the language allows for it.
volatile sig_atomic_t interrupted = 0;
void on_interrupt(int) { interrupted = 1; }

TEST(Interrupt, HandlerRunsAndCanBeRemoved) {
    install_interrupt_handler(on_interrupt);
    std::raise(SIGINT);
    EXPECT_EQ(interrupted, 1);
    install_interrupt_handler(nullptr);
    // With the handler removed the signal has its default effect again, which is to kill;
    // EXPECT_EXIT lets that happen in a child process.
    EXPECT_EXIT(std::raise(SIGINT), ::testing::KilledBySignal(SIGINT), "");
}

// A Ctrl-C taken as a stop leaves the program running; one declined (nothing
// runs) ends it by the signal as before; SIGTERM is never a stop.
std::atomic<int> stop_requests{0};
std::atomic<bool> something_runs{false};
// Counts only the requests it takes, so the test can tell the two stops from the declined one.
bool on_stop_request() {
    if (!something_runs.load())
        return false;
    ++stop_requests;
    return true;
}

TEST(Interrupt, StopHookTakesCtrlCOnlyWhileSomethingRuns) {
    // The block runs in a child process. Two interrupts are taken and counted, then the third is
    // declined and must kill it. Exit code 3 means a wrong count and 4 that the declined interrupt
    // did not end the child.
    EXPECT_EXIT(
        {
            install_interrupt_cleanup();
            install_interrupt_stop(on_stop_request);
            something_runs = true;
            std::raise(SIGINT);
            std::raise(SIGINT);
            if (stop_requests.load() != 2)
                _exit(3);
            something_runs = false;
            std::raise(SIGINT);
            _exit(4);
        },
        ::testing::KilledBySignal(SIGINT), "");
    // The hook would take a Ctrl-C here because something runs; SIGTERM must end the child
    // regardless, and exit code 5 would mean it was swallowed.
    EXPECT_EXIT(
        {
            install_interrupt_stop(on_stop_request);
            something_runs = true;
            std::raise(SIGTERM);
            _exit(5);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST(Environment, GetAndVtdebug) {
    ::setenv("VT_TEST_ENV", "v;w", 1);
    EXPECT_EQ(get_environment("VT_TEST_ENV"), "v;w");
    ::unsetenv("VT_TEST_ENV");
    // An unset variable gives no value at all, which callers can tell from an empty one.
    EXPECT_EQ(get_environment("VT_TEST_ENV"), std::nullopt);
    ::setenv("VTDEBUG", "", 1);
    // Being set is what counts, even to an empty value; only unsetting the variable turns it off.
    EXPECT_TRUE(vtdebug_set());
    ::unsetenv("VTDEBUG");
    EXPECT_FALSE(vtdebug_set());
}

}  // namespace

namespace {

TEST_F(PlatformTest, InputBytesCountOnlyRegularFiles) {
    std::ofstream(dir / "a.s") << std::string(1000, 'x');
    std::ofstream(dir / "b.s") << std::string(24, 'y');
    fs::create_directory(dir / "sub");
    // Only the two regular files count, 1000 + 24 = 1024; the option, the directory, the missing
    // file and the empty name add nothing and cause no failure.
    EXPECT_EQ(input_bytes({(dir / "a.s").string(), "-o", (dir / "sub").string(), (dir / "missing.s").string(),
                           "", (dir / "b.s").string()}),
              1024u);
    EXPECT_EQ(input_bytes({}), 0u);
}

// After the heap is prepared, blocks on both sides of the size the C library
// would otherwise map on their own are served, written whole and freed, again
// and again, in a child so the tuning stays out of this process.
TEST(BatchHeap, PreparedHeapServesAndTakesBackBlocks) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        prepare_batch_heap(std::size_t(64) << 20);
        // A second call, with a size of 0, must leave the heap usable as well.
        prepare_batch_heap(0);
        for (int round = 0; round < 3; ++round) {
            std::vector<std::vector<char>> blocks;
            // The blocks are freed at the end of each round, so later rounds can get used memory
            // back. The fill value changes with the round, so bytes left from an earlier one would
            // not pass the check.
            for (std::size_t size : {std::size_t(100), std::size_t(1) << 20, std::size_t(40) << 20, std::size_t(3) << 10})
                blocks.emplace_back(size, char(round + 1));
            for (const auto& b : blocks)
                if (b.back() != char(round + 1)) _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Both conditions are needed: a crash in the heap ends the child by a signal and not by an
    // exit code.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
