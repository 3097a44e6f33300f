// What every program does with the files it writes: a link or a pipe given as
// an output stays what it is, a write that fails (a full disk) fails the run
// and leaves the named file as it was, and Ctrl-C leaves nothing behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/run_program.h"
#include "tools/common/tests/program_stages.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;
using test_support::ProgramOutcome;
using test_support::ProgramRun;
using test_support::ScratchDir;

namespace {

// Splits "vpm12 -o OUT a.c" into a vector, the program with its full path and
// OUT replaced by `out`.
std::vector<std::string> command(const std::string& text, const std::string& out) {
    return test_support::kit_command(text, out);
}

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A scratch directory with one small program at every stage: a.c, its
// intermediate file a.i, generated text a.gs, optimised text a.os, object a.o,
// a link command file a.lkf and the linked file a.h12.
class Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_support::write_stage_sources(dir));
        for (const char* step : test_support::kStageCommands) ASSERT_EQ(run(command(step, "")).status, 0) << step;
        inputs = entries(dir.path());
    }

    ProgramOutcome run(std::vector<std::string> argv, bool full_disk = false) {
        ProgramRun r;
        r.argv = std::move(argv);
        r.directory = dir.path().string();
        r.stdout_path = dir.file("stdout.txt");
        r.full_disk = full_disk;
        ProgramOutcome out = run_program(r);
        err = out.err;
        fs::remove(dir.file("stdout.txt"));
        return out;
    }

    ScratchDir dir{"vt-outputs"};
    std::vector<std::string> inputs;
    std::string err;
};

// Every output each program writes to a named file. Error files: each of
// those runs reports no error, so its error file goes again, but only when it
// is a regular file.
struct Output {
    const char* command;
    bool error_file;
};
const Output kOutputs[] = {
    {"vpm12 -o OUT a.c", false},             // intermediate file
    {"vpm12 -e -o OUT a.c", false},          // preprocessed text
    {"vgm12 -o OUT a.i", false},             // assembly text
    {"vom12 -o OUT a.gs", false},            // optimised text
    {"vam12 -o OUT a.os", false},            // object
    {"vam12 +l OUT a.os", false},            // listing
    {"vbind -o OUT a.lkf", false},           // linked file
    {"vbind -o x.h12 -m OUT a.lkf", false},  // map
    {"vinsp -o OUT a.o", false},             // listing of an object
    {"vdbconv -o OUT a.h12", false},         // ELF file
    {"vpm12 +e OUT -o x.i a.c", true},
    {"vgm12 +e OUT -o x.s a.i", true},
    {"vam12 +e OUT -o x.o a.os", true},
    {"vbind -e OUT -o x.h12 a.lkf", true},
};

// A symbolic link given as the output stays a link; the file it points to is written.
TEST_F(Outputs, LinkGivenAsOutputStaysALink) {
    for (const Output& o : kOutputs) {
        {
            const char* text = o.command;
            SCOPED_TRACE(text);
            const bool error_file = o.error_file;
            ASSERT_TRUE(dir.write("target", "old"));
            fs::create_symlink("target", dir.path() / "link");
            EXPECT_EQ(run(command(text, "link")).status, 0) << err;
            EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
            ASSERT_TRUE(fs::exists(dir.path() / "target"));
            if (error_file) EXPECT_EQ(dir.read("target"), "");
            else EXPECT_NE(dir.read("target"), "old");
            fs::remove(dir.path() / "link");
            fs::remove(dir.path() / "target");
            for (const char* made : {"x.i", "x.s", "x.o", "x.h12", "a.ls"}) fs::remove(dir.path() / made);
            EXPECT_EQ(entries(dir.path()), inputs);
        }
    }
}

// A pipe given as the output stays a pipe and receives the output.
TEST_F(Outputs, PipeGivenAsOutputStaysAPipe) {
    const std::string fifo = dir.file("pipe");
    for (const Output& o : kOutputs) {
        {
            const char* text = o.command;
            SCOPED_TRACE(text);
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            EXPECT_EQ(run(command(text, fifo)).status, 0) << err;
            struct stat st;
            ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
            char buffer[65536];
            ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (o.error_file) EXPECT_LE(n, 0);
            else EXPECT_GT(n, 0);
            ::close(reader);
            fs::remove(fifo);
            for (const char* made : {"x.i", "x.s", "x.o", "x.h12", "a.ls"}) fs::remove(dir.path() / made);
            EXPECT_EQ(entries(dir.path()), inputs);
        }
    }
}

// On a full disk every output fails the run with a message; the named file
// keeps what it held and no temporary file is left. The file was made, so the
// message tells of the write, not of a file that could not be created.
TEST_F(Outputs, WriteThatFailsFailsTheRunAndKeepsTheOldFile) {
    for (const Output& o : kOutputs) {
        if (o.error_file) continue;
        const char* text = o.command;
        SCOPED_TRACE(text);
        ASSERT_TRUE(dir.write("out", "old"));
        EXPECT_EQ(run(command(text, "out"), true).status, 1);
        EXPECT_NE(err, "");
        EXPECT_EQ(err.find("can't create"), std::string::npos) << err;
        EXPECT_EQ(dir.read("out"), "old");
        fs::remove(dir.path() / "out");
        EXPECT_EQ(entries(dir.path()), inputs);
    }
}

// A device that fails the write (a full device) fails the run, is said as a
// failed write, and stays.
TEST_F(Outputs, DeviceThatFailsStaysADevice) {
    if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    for (const Output& o : kOutputs) {
        if (o.error_file) continue;
        SCOPED_TRACE(o.command);
        EXPECT_EQ(run(command(o.command, "/dev/full")).status, 1);
        EXPECT_NE(err, "");
        EXPECT_EQ(err.find("can't create"), std::string::npos) << err;
        ASSERT_TRUE(fs::is_character_file("/dev/full"));
        fs::remove(dir.path() / "x.h12");
        EXPECT_EQ(entries(dir.path()), inputs);
    }
}

// A run fails when any of its outputs fails, and then the output it could
// write keeps what it held: a listing, a map or a Verilog file that cannot be
// created (no such directory) or written (a full device), and steps or
// symbols lost on a full standard output.
TEST_F(Outputs, AnotherOutputThatFailsKeepsTheOldFile) {
    if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const struct {
        const char* command;
        const char* standard_output;
    } cases[] = {
        {"vam12 -o OUT +l none/x.ls a.os", "/dev/null"},
        {"vam12 -o OUT +l /dev/full a.os", "/dev/null"},
        {"vam12 -o OUT -b +l none/x.ls a.os", "/dev/null"},
        {"vam12 -o OUT +v none/x.v a.os", "/dev/null"},
        {"vbind -o OUT -m none/x.map a.lkf", "/dev/null"},
        {"vbind -o OUT -m /dev/full a.lkf", "/dev/null"},
        {"vbind -u15 -o OUT a.lkf", "/dev/full"},
        {"vdbconv -v -o OUT a.h12", "/dev/full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(dir.write("out", "old"));
        ProgramRun r;
        r.argv = command(c.command, "out");
        r.directory = dir.path().string();
        r.stdout_path = c.standard_output;
        ProgramOutcome o = run_program(r);
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_NE(o.err, "");
        EXPECT_EQ(dir.read("out"), "old");
        fs::remove(dir.path() / "out");
        // The listing +v asks for is written, as a source's listing with errors is.
        fs::remove(dir.path() / "out.ls");
        EXPECT_EQ(entries(dir.path()), inputs);
    }
    // The driver's listing goes where -cl says; the object of an earlier compile stays.
    const std::string object = dir.read("a.o");
    ASSERT_EQ(run(command("vtm12 -l -cl none a.c", "")).status, 1) << err;
    EXPECT_NE(err.find("can't create none/a.ls"), std::string::npos) << err;
    EXPECT_EQ(dir.read("a.o"), object);
    EXPECT_EQ(entries(dir.path()), inputs);
}

// Output written to the standard output: lost output fails the run.
TEST_F(Outputs, StandardOutputThatCannotBeWritten) {
    const char* const commands[] = {
        "vpm12 -e a.c",           // preprocessed text
        "vpm12 -md -o a.i a.c",   // dependency line
        "vgm12 a.i",              // assembly text
        "vom12 a.gs",             // optimised text
        "vam12 -md a.os",         // dependency line
        "vinsp a.o",              // listing
        "vbind -u15 -o x.h12 a.lkf",  // unused symbols
        "vtm12 -x a.c",           // the commands of a dry run
    };
    for (const char* text : commands) {
        SCOPED_TRACE(text);
        ProgramRun r;
        r.argv = command(text, "");
        r.directory = dir.path().string();
        r.stdout_path = dir.file("stdout.txt");  // a regular file on the full disk
        r.full_disk = true;
        ProgramOutcome out = run_program(r);
        EXPECT_EQ(out.status, 1);
        EXPECT_NE(out.err, "");
        fs::remove(dir.file("stdout.txt"));
    }
}

// A program started with its standard output or error output closed (a
// build tool's `>&-`, `2>&-`): the file it opens next must not take that
// descriptor, or its messages and listings land in the output. (The parser's
// warnings went to the head of its intermediate file and the linker's unused
// symbols after its linked file, each with status 0.) The output is what a
// run with the stream open writes; what the closed stream loses fails the run.
TEST_F(Outputs, ClosedStandardStreamsNeverReachAnOutput) {
    ASSERT_TRUE(dir.write("w.c", "int f(int x) { int y; if (x = 2) return y; return x << 40; }\n"));
    const struct {
        const char* command;  // OUT is the output compared
        const char* closed;   // the shell's redirection
        int status;
    } cases[] = {
        {"vpm12 -w1 -o OUT w.c", "2>&-", 0},
        {"vbind -u15 -o OUT a.lkf", ">&-", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.closed);
        ASSERT_EQ(run(command(c.command, "open.out")).status, 0) << err;
        const std::string open_run = dir.read("open.out");
        std::string text = std::string("exec \"$0\"/") + c.command + " " + c.closed;
        text.replace(text.find("OUT"), 3, "closed.out");
        EXPECT_EQ(run({"/bin/sh", "-c", text, VT_BIN_DIR}).status, c.status);
        if (c.status == 0) EXPECT_EQ(dir.read("closed.out"), open_run);
        else EXPECT_FALSE(dir.exists("closed.out")) << "a failed run leaves no output";
        fs::remove(dir.path() / "open.out");
        fs::remove(dir.path() / "closed.out");
    }
}

// Ctrl-C while an output is being written leaves nothing behind. Each run is
// long (seconds of work on the fastest machine) and is interrupted once its
// output's temporary file is there: the generator on a function of 40,000
// statements, the inspector listing every byte of a 16 MB object four times,
// the linker writing a 128 MB image, the converter writing it as ELF.
TEST_F(Outputs, InterruptWhileWritingLeavesNothingBehind) {
    std::string statements, fills;
    for (int i = 0; i < 40000; ++i) statements += "  a = a * b + (a >> 3) / (b | 1) ^ c;\n";
    for (int i = 0; i < 256; ++i) fills += "\tdcb.b\t$ffff,1\n";
    ASSERT_TRUE(dir.write("long.c", "long g(long a, long b, long c) {\n" + statements + "  return a;\n}\n"));
    ASSERT_TRUE(dir.write("fill.s", fills));
    ASSERT_TRUE(dir.write("big.lkf", "+seg .text -b0x4000 -m0x8000000 -f0xff\na.o\n"));
    for (const char* step : {"vpm12 -o long.i long.c", "vam12 fill.s", "vbind -o big.h12 big.lkf"})
        ASSERT_EQ(run(command(step, "")).status, 0) << step;
    inputs = entries(dir.path());
    const char* const commands[] = {
        "vgm12 -o out.s long.i",
        "vinsp -d -o out.txt fill.o fill.o fill.o fill.o",
        "vbind -o out.h12 big.lkf",
        "vdbconv -o out.elf big.h12",
    };
    for (const char* text : commands) {
        SCOPED_TRACE(text);
        ProgramRun r;
        r.argv = command(text, "");
        r.directory = dir.path().string();
        r.interrupt_when = [&] {
            for (const std::string& name : entries(dir.path()))
                if (name.starts_with("vt")) return true;
            return false;
        };
        ProgramOutcome out = run_program(r);
        EXPECT_TRUE(out.status == 2 || out.signal == SIGINT) << out.status << " " << out.signal;
        EXPECT_EQ(entries(dir.path()), inputs);
    }
}

}  // namespace
