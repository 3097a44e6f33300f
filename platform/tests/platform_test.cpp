// Processes, temporary names, wildcard search and the other system services.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/environ.h"
#include "platform/interrupt.h"
#include "platform/process.h"
#include "platform/selfpath.h"
#include "platform/tempname.h"
#include "platform/wildcard.h"

namespace fs = std::filesystem;

namespace {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vtplat" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};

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
        {{"/nonexistent/program"}, -1},  // cannot start
        {{}, -1},
    };
    for (const auto& k : cases) EXPECT_EQ(run_process(k.argv), k.status) << ::testing::PrintToString(k.argv);
}

TEST_F(PlatformTest, ArgumentsReachTheChildVerbatim) {
    const std::string out = (dir / "args.txt").string();
    std::vector<std::string> argv{"/bin/sh", "-c", "for a; do printf '%s|' \"$a\"; done > \"$0\"",
                                  out, "a b", "\"q\"", "$HOME", "", "x;y"};
    ASSERT_EQ(run_process(argv), 0);
    EXPECT_EQ(slurp(out), "a b|\"q\"|$HOME||x;y|");
}

TEST_F(PlatformTest, OnlyListedDescriptorsAreInherited) {
    const std::string out = (dir / "fd.txt").string();
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string script = "echo hello >&" + std::to_string(fd);
    EXPECT_NE(run_process({"/bin/sh", "-c", script}), 0);  // closed in the child
    EXPECT_EQ(run_process({"/bin/sh", "-c", script}, {fd}), 0);
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);  // the mark is back afterwards
    ::close(fd);
    EXPECT_EQ(slurp(out), "hello\n");
}

TEST_F(PlatformTest, TempNamesAreNewReservedFilesInTheDirectory) {
    const std::string d = dir.string();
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
    EXPECT_EQ(find_wildcard_matches(d + "/*.c"),
              (std::vector<std::string>{"B.c", "Dir.c", "a.c", "ab.c", "b.c"}));
    EXPECT_EQ(find_wildcard_matches(d + "\\?.?"),
              (std::vector<std::string>{"A.h", "B.c", "a.c", "b.c"}));
    EXPECT_TRUE(find_wildcard_matches(d + "/*.zz").empty());
    EXPECT_TRUE(find_wildcard_matches(d + "/none/*.c").empty());
}

TEST(SelfPath, IsTheRunningExecutable) {
    std::string self = self_program_path("ignored");
    EXPECT_TRUE(fs::path(self).is_absolute());
    EXPECT_TRUE(fs::equivalent(self, "/proc/self/exe"));
}

volatile sig_atomic_t interrupted = 0;
void on_interrupt(int) { interrupted = 1; }

TEST(Interrupt, HandlerRunsAndCanBeRemoved) {
    install_interrupt_handler(on_interrupt);
    std::raise(SIGINT);
    EXPECT_EQ(interrupted, 1);
    install_interrupt_handler(nullptr);
    EXPECT_EXIT(std::raise(SIGINT), ::testing::KilledBySignal(SIGINT), "");
}

TEST(Environment, GetAndVtdebug) {
    ::setenv("VT_TEST_ENV", "v;w", 1);
    EXPECT_EQ(get_environment("VT_TEST_ENV"), "v;w");
    ::unsetenv("VT_TEST_ENV");
    EXPECT_EQ(get_environment("VT_TEST_ENV"), std::nullopt);
    ::setenv("VTDEBUG", "", 1);
    EXPECT_TRUE(vtdebug_set());
    ::unsetenv("VTDEBUG");
    EXPECT_FALSE(vtdebug_set());
}

}  // namespace
