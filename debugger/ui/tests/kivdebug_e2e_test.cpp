// kivdebug end to end, offscreen: a C program built by the kit (compiled
// with debug information, linked with the run-time library) and a command
// file given with -i; the transcript is the session's output file and the
// boxes the program reported, against golden files in sessions/
// (VT_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/process.h"
#include "tests/e2e/e2e_run.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path sessions = fs::path(VT_SOURCE_DIR) / "debugger/ui/tests/sessions";

class KivdebugSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::copy(sessions, dir.path(), fs::copy_options::recursive);
        // The program, as a user builds it, linked into the chip's RAM (a
        // program in flash runs on the chip's breakpoint module).
        e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
        e2e::BuildOptions options;
        options.driver_options = {"+debug"};
        std::string log;
        ASSERT_EQ(e2e::compile_only(kit, dir.file("counter.c"), dir.path().string(), options, &log), 0) << log;
        ASSERT_EQ(run_process({kit.bin + "/vbind", "-o", dir.file("counter.h12"), "-m", dir.file("counter.map"),
                               dir.file("ram.lkf"), dir.file("counter.o")}),
                  0);
        // Settings of its own; output opens the command window.
        dir.write("home/KIVDEBUG.INI", "[OPTIONS]\nAUTOCMD=YES\n[TARGET]\nCHIP=DP256\nEXECMODE=BGNDSTEP\nBGNDSPEED=14\n");
        ::setenv("KIVDEBUG_HOME", dir.file("home").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The pod library's waits on the virtual clock: no host time.
        ::setenv("VT_VIRTUAL_CLOCK", "1", 1);
        ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    }

    // Runs kivdebug; the transcript: the boxes it showed (lines of its error
    // output that begin with "["), its exit status and the output file.
    std::string run(const std::vector<std::string>& args, const std::string& output, const std::string& from = "")
    {
        test_support::ProgramRun r;
        r.argv = {std::string(VT_BIN_DIR) + "/kivdebug"};
        r.argv.insert(r.argv.end(), args.begin(), args.end());
        r.directory = from.empty() ? dir.path().string() : dir.file(from);
        r.interrupt_when = [] { return false; };  // a hung session is ended after about 10 s
        test_support::ProgramOutcome out = test_support::run_program(r);
        std::string boxes;
        std::istringstream lines(out.err);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] == '[')
                boxes += line + "\n";
        std::string text = "==== boxes ====\n" + boxes + "==== status " + std::to_string(out.status) + " signal " +
                           std::to_string(out.signal) + " ====\n==== " + output + " ====\n" +
                           dir.read(from.empty() ? output : from + "/" + output);
        // The program's source is named by its path in the scratch directory.
        const std::string prefix = dir.path().string() + "/";
        for (size_t at; (at = text.find(prefix)) != std::string::npos;)
            text.erase(at, prefix.size());
        return text;
    }

    void check(const std::string& golden, const std::string& text)
    {
        const fs::path expected = sessions / golden;
        if (std::getenv("VT_UPDATE_GOLDEN") != nullptr)
            test_support::write_file(expected, text);
        EXPECT_EQ(text, test_support::read_file(expected)) << "golden " << expected;
    }

    test_support::ScratchDir dir{"vt-kivdebug"};
};

}  // namespace

TEST_F(KivdebugSession, BreakpointStepAndVariable)
{
    check("session.expected", run({"-b", "-i", "session.cmd"}, "session.out"));
    // The settings were saved at the end of the session.
    EXPECT_NE(dir.read("home/KIVDEBUG.INI").find("[KeyBindings]"), std::string::npos);
}

TEST_F(KivdebugSession, FreshInstallDebugsAProgramInFlash)
{
    // No settings file at all, and the program linked by the kit's own link
    // file into the chip's flash: it loads with no box and runs.
    fs::remove(dir.file("home/KIVDEBUG.INI"));
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    ASSERT_EQ(run_process({kit.bin + "/vbind", "-o", dir.file("flash.h12"), kit.lib + "/hcs12.lkf",
                           dir.file("counter.o")}),
              0);
    check("fresh.expected", run({"-b", "-i", "fresh.cmd", "flash.h12"}, "fresh.out"));
    // The settings written at the end hold the default binding of F1.
    EXPECT_NE(dir.read("home/KIVDEBUG.INI").find("<F1>=13001,0,0,0"), std::string::npos)
        << dir.read("home/KIVDEBUG.INI");
}

TEST_F(KivdebugSession, ProgramFromTheCommandLine)
{
    check("startup.expected", run({"-b", "-v", "-i", "startup.cmd", "counter.h12"}, "startup.out"));
}

TEST_F(KivdebugSession, StepsFromAFunctionsBreakpointMoveThePc)
{
    check("steps.expected", run({"-b", "-i", "steps.cmd"}, "steps.out"));
}

TEST_F(KivdebugSession, SourcesBesideTheProgramFile)
{
    // A program built in its own directory names its source without one.
    // Started from another directory (neither the source path nor the
    // current directory holds the file), the debugger finds the source
    // beside the program file: the source pane loads it (no complaint while
    // the file runs) and the kernel prints its lines.
    fs::create_directories(dir.file("prog"));
    fs::create_directories(dir.file("elsewhere"));
    fs::copy_file(dir.file("counter.c"), dir.file("prog/counter.c"));
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    test_support::ProgramRun compile;
    compile.argv = {kit.bin + "/vtm12", "+hcs12", "+debug", "-i" + kit.include, "counter.c"};
    compile.directory = dir.file("prog");
    ASSERT_EQ(test_support::run_program(compile).status, 0);
    ASSERT_EQ(run_process({kit.bin + "/vbind", "-o", dir.file("prog/counter.h12"), dir.file("ram.lkf"),
                           dir.file("prog/counter.o")}),
              0);
    dir.write("elsewhere/beside.cmd", "output beside.out\nload ../prog/counter.h12\nbreak main\ngo\n"
                                      "print counter.c:17\noutput\nquit\n");
    const std::string text = run({"-b", "-i", "beside.cmd"}, "beside.out", "elsewhere");
    EXPECT_NE(text.find("17      for (i = 0; i < 3; ++i)"), std::string::npos) << text;
    EXPECT_EQ(text.find("#error"), std::string::npos) << text;
    EXPECT_EQ(text.find("not found"), std::string::npos) << text;
}

// A program rebuilt in another directory from a source with a line more:
// started in the first directory (which becomes the source path), then
// loading the second program, the debugger shows the second program's
// source, and says once that it is newer than the program; a fresh start
// elsewhere with the saved settings does the same for either program. The
// console harness reads the same lines.
TEST_F(KivdebugSession, ARebuildElsewhereShowsItsOwnSource)
{
    const std::string source = "int counter;\n\nint main(void)\n{\n    counter = 1;\n    counter = counter + 2;\n"
                               "    return counter;\n}\n";
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    for (const char* d : {"a", "b", "c"})
        fs::create_directories(dir.file(d));
    dir.write("a/main.c", source);
    dir.write("b/main.c", "int counter;\n\nint main(void)\n{\n    counter = 0;\n    counter = 1;\n"
                          "    counter = counter + 2;\n    return counter;\n}\n");
    for (const char* d : {"a", "b"}) {
        test_support::ProgramRun compile;
        compile.argv = {kit.bin + "/vtm12", "+hcs12", "+debug", "-i" + kit.include, "main.c"};
        compile.directory = dir.file(d);
        ASSERT_EQ(test_support::run_program(compile).status, 0);
        ASSERT_EQ(run_process({kit.bin + "/vbind", "-o", dir.file(std::string(d) + "/prog.h12"), dir.file("ram.lkf"),
                               dir.file(std::string(d) + "/main.o")}),
                  0);
    }
    // The second source changed after its program was made.
    fs::last_write_time(dir.file("b/main.c"), fs::last_write_time(dir.file("b/prog.h12")) + std::chrono::hours(1));
    auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    const std::string first = "print main.c:5:5\n5      counter = 1;\n";
    const std::string second = "print main.c:5:6\n5      counter = 0;\n6      counter = 1;\n";
    const std::string newer = "main.c: source newer than program\n";
    dir.write("a/first.cmd", "output first.out\nprint main.c:5:5\nload ../b/prog.h12\nprint main.c:5:6\noutput\nquit\n");
    std::string text = run({"-b", "-i", "first.cmd", "prog.h12"}, "first.out", "a");
    EXPECT_EQ(count(text, first), 1u) << text;
    EXPECT_EQ(count(text, second), 1u) << text;
    EXPECT_EQ(count(text, newer), 1u) << text;
    EXPECT_EQ(text.find("#error"), std::string::npos) << text;

    dir.write("c/again.cmd", "output again.out\nload ../b/prog.h12\nprint main.c:5:6\nload ../a/prog.h12\n"
                             "print main.c:5:5\noutput\nquit\n");
    text = run({"-b", "-i", "again.cmd"}, "again.out", "c");
    EXPECT_NE(text.find(second), std::string::npos) << text;
    EXPECT_NE(text.find(first, text.find(second)), std::string::npos) << text;

    // The console harness, started in the first directory.
    dir.write("a/console.cmd", "load prog.h12\nprint main.c:5:5\nload ../b/prog.h12\nprint main.c:5:6\n");
    const std::vector<std::string> argv = {
        "/bin/sh", "-c", "cd \"$0\"/a && KIVDEBUG_HOME=\"$0/home\" VT_SIMPOD=\"pods=1;chip=hcs12\" \"$1\" -i console.cmd > console.txt 2>&1",
        dir.path().string(), std::string(VT_BIN_DIR) + "/kivcli"};
    EXPECT_EQ(run_process(argv), 0);
    text = dir.read("a/console.txt");
    EXPECT_NE(text.find(first), std::string::npos) << text;
    EXPECT_NE(text.find("print main.c:5:6\n" + newer + "5      counter = 0;\n6      counter = 1;\n"), std::string::npos)
        << text;
}

// Optimised code and C's conversions through kivdebug and through the
// console harness: the same command file gives the same transcript (the
// frames of a recursion, values kept in registers shown or not available,
// the conversions), against its golden file. The programs are the kernel
// tests' own, built as a user builds them (the optimiser on) into RAM.
TEST_F(KivdebugSession, OptimisedCodeReadsAsTheConsoleHarnessReadsIt)
{
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    const fs::path programs = fs::path(VT_SOURCE_DIR) / "debugger/kernel/tests/programs";
    for (const char* name : {"depth", "kept", "conversions"}) {
        fs::copy_file(programs / (std::string(name) + ".c"), dir.path() / (std::string(name) + ".c"));
        e2e::BuildOptions options;
        options.driver_options = {"+debug"};
        std::string log;
        ASSERT_EQ(e2e::compile_only(kit, dir.file(std::string(name) + ".c"), dir.path().string(), options, &log), 0)
            << log;
        ASSERT_EQ(run_process({kit.bin + "/vbind", "-o", dir.file(std::string(name) + ".h12"), dir.file("ram.lkf"),
                               dir.file(std::string(name) + ".o")}),
                  0);
    }
    // The sizes a load reports follow the code the optimiser makes: left out.
    auto without_sizes = [](std::string text) {
        for (size_t at; (at = text.find("    T: 0x")) != std::string::npos;)
            text.erase(at, text.find('\n', at) + 1 - at);
        return text;
    };
    const std::string window = without_sizes(run({"-b", "-i", "optimised.cmd"}, "optimised.out"));
    check("optimised.expected", window);
    // The console harness with the same settings and command file.
    fs::remove(dir.file("optimised.out"));
    const std::vector<std::string> argv = {
        "/bin/sh", "-c", "cd \"$0\" && KIVDEBUG_HOME=\"$0/home\" VT_SIMPOD=\"pods=1;chip=hcs12\" \"$1\" -i optimised.cmd > /dev/null 2>&1",
        dir.path().string(), std::string(VT_BIN_DIR) + "/kivcli"};
    EXPECT_EQ(run_process(argv), 1);  // the values not available are errors of the session
    std::string console = without_sizes(dir.read("optimised.out"));
    const std::string prefix = dir.path().string() + "/";
    for (size_t at; (at = console.find(prefix)) != std::string::npos;)
        console.erase(at, prefix.size());
    EXPECT_EQ(console, window.substr(window.find("==== optimised.out ====\n") + 24));
}

namespace {

// The console harness's golden sessions of run control (the target layer's
// transcripts/) run again in kivdebug, offscreen, with the same programs,
// settings and simulated pod: the session's output file equals the
// harness's transcript up to its status line.
class TranscriptsInKivdebug : public ::testing::TestWithParam<const char*> {
protected:
    test_support::ScratchDir dir{"vt-kivdebug-transcripts"};
};

TEST_P(TranscriptsInKivdebug, AgreeWithTheConsoleHarness)
{
    const fs::path transcripts = fs::path(VT_SOURCE_DIR) / "debugger/target/tests/transcripts";
    fs::copy(transcripts, dir.path(), fs::copy_options::recursive);
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    // As the harness's sessions are built: the sources by their paths in
    // the directory (the names the sessions show).
    auto tool = [&](std::vector<std::string> argv) {
        test_support::ProgramRun r;
        r.argv = std::move(argv);
        r.directory = dir.path().string();
        return test_support::run_program(r).status;
    };
    ASSERT_EQ(tool({kit.bin + "/vtm12", "+hcs12", "+debug", "-i" + std::string(VT_SOURCE_DIR) + "/runtime/include",
                    "prog.c", "src/calls.c", "src/runs.c", "src/work.c"}),
              0);
    ASSERT_EQ(tool({kit.bin + "/vbind", "-o", "prog.h12", "ram.lkf", "prog.o"}), 0);
    ASSERT_EQ(tool({kit.bin + "/vbind", "-o", "calls.h12", "ram.lkf", "src/calls.o"}), 0);
    ASSERT_EQ(tool({kit.bin + "/vbind", "-o", "runs.h12", "ram.lkf", "src/runs.o", "src/work.o"}), 0);
    ASSERT_EQ(tool({kit.bin + "/vbind", "-o", "runsflash.h12", kit.lib + "/hcs12.lkf", "src/runs.o", "src/work.o"}), 0);
    fs::create_directories(dir.path() / "x");
    ASSERT_EQ(tool({kit.bin + "/vtm12", "+s12x", "+debug", "-i" + std::string(VT_SOURCE_DIR) + "/runtime/include", "-cox",
                    "src/runs.c", "src/work.c"}),
              0);
    ASSERT_EQ(tool({kit.bin + "/vbind", "-o", "runsflashx.h12", kit.lib + "/hcs12x.lkf", "x/runs.o", "x/work.o"}), 0);
    ASSERT_EQ(tool({kit.bin + "/vtm12", "+s12x", "+debug", "-i" + std::string(VT_SOURCE_DIR) + "/runtime/include", "-cox",
                    "src/engine.c"}),
              0);
    ASSERT_EQ(tool({kit.bin + "/vbind", "-o", "engine.h12", kit.lib + "/hcs12x.lkf", "x/engine.o"}), 0);
    ASSERT_EQ(tool({kit.bin + "/vtm12", "+hcs12", "+debug", "-i" + std::string(VT_SOURCE_DIR) + "/runtime/include",
                    "src/frames.c"}),
              0);
    ASSERT_EQ(tool({kit.bin + "/vbind", "-o", "frames.h12", kit.lib + "/hcs12.lkf", "src/frames.o"}), 0);
    ASSERT_EQ(tool({kit.bin + "/vtm12", "+hcs12", "+debug", "-i" + std::string(VT_SOURCE_DIR) + "/runtime/include",
                    "src/shapes.c"}),
              0);
    ASSERT_EQ(tool({kit.bin + "/vbind", "-o", "shapes.h12", "ram.lkf", "src/shapes.o"}), 0);
    ASSERT_EQ(tool({kit.bin + "/vtm12", "+s12x", "+debug", "-i" + std::string(VT_SOURCE_DIR) + "/runtime/include", "-cox",
                    "src/farcalls.c"}),
              0);
    ASSERT_EQ(tool({kit.bin + "/vbind", "-o", "farcalls.h12", "-l" + kit.lib, "farcalls.lkf", "x/farcalls.o"}), 0);
    ASSERT_EQ(tool({kit.bin + "/vtm12", "+s12x", "+debug", "-i" + std::string(VT_SOURCE_DIR) + "/runtime/include", "-cox",
                    "src/logger.c"}),
              0);
    ASSERT_EQ(tool({kit.bin + "/vbind", "-o", "logger.h12", "-l" + kit.lib, "logger.lkf", "x/logger.o"}), 0);
    ASSERT_EQ(tool({kit.bin + "/vtm12", "+hcs12", "+debug", "-i" + std::string(VT_SOURCE_DIR) + "/runtime/include",
                    "src/cases.c"}),
              0);
    ASSERT_EQ(tool({kit.bin + "/vbind", "-o", "cases.h12", "ram.lkf", "src/cases.o"}), 0);
    ASSERT_EQ(tool({kit.bin + "/vtm12", "+hcs12", "+debug", "-i" + std::string(VT_SOURCE_DIR) + "/runtime/include",
                    "src/nocode.c"}),
              0);
    ASSERT_EQ(tool({kit.bin + "/vbind", "-o", "nocode.h12", "ram.lkf", "src/nocode.o"}), 0);
    // The harness's settings (NAME.ini, else settings.ini) and pods (the
    // first line of NAME.env, else one HCS12); output opens the command
    // window.
    const std::string name = GetParam();
    std::string settings = dir.read(fs::exists(dir.path() / (name + ".ini")) ? name + ".ini" : "settings.ini");
    settings.insert(settings.find("[OPTIONS]\n") + 10, "AUTOCMD=YES\n");
    dir.write("home/KIVDEBUG.INI", settings);
    std::string pods = "pods=1;chip=hcs12";
    if (fs::exists(dir.path() / (name + ".env"))) {
        pods = dir.read(name + ".env");
        pods.resize(pods.find('\n'));
    }
    dir.write("session.cmd", "output " + name + ".out\n" + dir.read(name + ".cmd") + "output\nquit\n");

    test_support::ProgramRun r;
    r.argv = {std::string(VT_BIN_DIR) + "/kivdebug", "-b", "-i", "session.cmd"};
    r.directory = dir.path().string();
    ::setenv("KIVDEBUG_HOME", dir.file("home").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("VT_VIRTUAL_CLOCK", "1", 1);
    ::setenv("VT_SIMPOD", pods.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    r.interrupt_when = [] { return false; };
    const test_support::ProgramOutcome out = test_support::run_program(r);
    ::unsetenv("VT_SIMPOD");

    // The same status: 1 after a session in which a command failed.
    std::string expected = dir.read(name + ".expected");
    const size_t status = expected.find("[status ");
    EXPECT_EQ(std::to_string(out.status), expected.substr(status + 8, expected.find(']', status) - status - 8)) << out.err;
    expected.resize(status);
    // The harness's transcript ends with the line of the session's last
    // command; kivdebug's output file with the command that closes it.
    EXPECT_EQ(dir.read(name + ".out"), expected + "output\n");
}

INSTANTIATE_TEST_SUITE_P(RunControl, TranscriptsInKivdebug,
                         ::testing::Values("run", "calls", "leaveram", "leaveflash", "leaveflashx", "farx", "stackx",
                                           "farcalls", "watchx", "watchxstep", "frames", "names", "homes", "types",
                                           "listings", "cases", "nocode", "loggerx"));

}  // namespace
