// The console programs answer -help, -vers and a bare call through the shared parser.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs console programs through the shell and compares their exit status and error output with
// fixed texts. Each test calls run, which sends the program's error output to a scratch file and
// returns it with the status. Help, version and unknown option requests are all expected to end
// with status 1.
struct RunResult {
    int status;
    std::string err;
};

RunResult run(const std::string& program, const std::string& arguments) {
    // The process id keeps test processes running at the same time apart; within one process each
    // run reuses the name after the previous run removed the file.
    const std::string err = "/tmp/vtprog_" + std::to_string(::getpid()) + ".err";
    std::string command = std::string(VT_BIN_DIR) + "/" + program + " " + arguments + " 2>" + err;
    int raw = std::system(command.c_str());
    std::ifstream in(err);
    std::stringstream s;
    s << in.rdbuf();
    std::remove(err.c_str());
    // std::system returns a wait status that has to be decoded; -1 stands for a shell that did not
    // exit normally and matches no expected status.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, s.str()};
}

TEST(Programs, CodeGeneratorHelpAndBareCallShowTheUsage) {
    const std::string usage_start =
        "VARNEL Software 68HC12 Code Generator V4.8.11\n"
        "usage: vgm12 [options] file\n"
        "    -a      optimize _asm code\n";
    // The empty string is the bare call; -helpme checks that a longer word beginning with -help
    // brings the usage too.
    for (const char* arguments : {"-help", "", "-helpme x.i"}) {
        RunResult r = run("vgm12", arguments);
        EXPECT_EQ(r.status, 1) << arguments;
        EXPECT_EQ(r.err.substr(0, usage_start.size()), usage_start) << arguments;
        EXPECT_NE(r.err.find("\n    +e*    error file name\n"), std::string::npos);
        EXPECT_TRUE(r.err.ends_with("\n    -v      verbose\n")) << r.err;
    }
}

TEST(Programs, VersionLines) {
    struct Case {
        const char* program;
        const char* line;
    };
    const Case cases[] = {
        {"vgm12", "VARNEL Software 68HC12 Code Generator V4.8.11 - 24 Mar 2015 - Win32\n"},
        {"vdbconv", "VARNEL Software ELF/DWARF Converter V4.7.1 - 19 Aug 2014 - Win32\n"},
    };
    for (const auto& k : cases) {
        RunResult r = run(k.program, "-vers");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, k.line);
    }
}

TEST(Programs, ConverterHidesItsHiddenOptionAndRejectsUnknownOnes) {
    RunResult r = run("vdbconv", "-help");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("\n    -bp##   bank start address\n"), std::string::npos);
    EXPECT_NE(r.err.find("\n    +page#  define pagination (HC12/HCS08 only)\n"), std::string::npos);
    EXPECT_EQ(r.err.find("phusical"), std::string::npos);

    r = run("vdbconv", "-q x.h12");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vdbconv: unknown option -q\n");
}

}  // namespace
