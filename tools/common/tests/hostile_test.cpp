// Every program of the toolchain given hostile names and inputs, as a careful
// and a hostile user give them: an output that names an input (by the same
// name, a link, a hard link, a listing, a map, an error file), inputs that are
// no files (a device, a FIFO written into or not, a directory), include trees
// that nest without end or double at every level, numbers that are not
// numbers, and names and texts that were cut or lost on the way. Each run
// must end by itself with a non-zero status and its message, leave its inputs
// as they were and write no output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tools/common/tests/program_stages.h"

namespace fs = std::filesystem;
using test_support::ProgramOutcome;
using test_support::ProgramRun;

namespace {

// A run that has not ended by then hangs (a fault): it is interrupted.
constexpr auto kHostileHangLimit = std::chrono::seconds(60);

std::vector<std::string> hostile_command(const std::string& text) { return test_support::kit_command(text); }

struct HostileRun {
    int status = -1;
    int signal = 0;
    bool hung = false;
    std::string err;
};

// A scratch directory with one small program at every stage: a.c, its
// intermediate file a.i, generated text a.gs, optimised text a.os, object
// a.o, a link command file a.lkf and the linked file a.h12.
class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_support::write_stage_sources(dir));
        for (const char* step : test_support::kStageCommands) ASSERT_EQ(run(step).status, 0) << step;
    }

    HostileRun run(std::vector<std::string> argv, size_t address_space_limit = 0) {
        ProgramRun r;
        r.argv = std::move(argv);
        r.address_space_limit = address_space_limit;
        r.directory = dir.path().string();
        r.stdout_path = dir.file("stdout.txt");
        HostileRun out;
        const auto end = std::chrono::steady_clock::now() + kHostileHangLimit;
        r.interrupt_when = [&] { return out.hung = std::chrono::steady_clock::now() > end; };
        ProgramOutcome o = test_support::run_program(r);
        out.status = o.status;
        out.signal = o.signal;
        out.err = o.err;
        fs::remove(dir.path() / "stdout.txt");
        return out;
    }
    HostileRun run(const std::string& text) { return run(hostile_command(text)); }

    std::vector<std::string> entries() {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            names.push_back(fs::relative(e.path(), dir.path()).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test_support::ScratchDir dir{"vt-hostile"};
};

// An output that is an input, or another output, under any name: refused
// before anything is opened for writing, with both names in the message and
// a non-zero status; the input keeps every byte and no output appears.
TEST_F(Hostile, AnOutputThatNamesAnInputIsRefused) {
    ASSERT_TRUE(dir.write("inc.c", "#include \"inc.h\"\nint z;\n"));
    ASSERT_TRUE(dir.write("inc.h", "int y;\n"));
    ASSERT_TRUE(dir.write("inc.s", "\tinclude\t\"inc.inc\"\n"));
    ASSERT_TRUE(dir.write("inc.inc", "\tdc.b\t1\n"));
    ASSERT_TRUE(dir.write("p.elf", dir.read("a.h12")));
    ASSERT_TRUE(dir.write("inc.lkf", "+seg .text -b0x4000\n+inc part.lkf\n"));
    ASSERT_TRUE(dir.write("part.lkf", "a.o\n"));
    fs::create_directory(dir.path() / "ls");
    struct Case {
        const char* kind;
        const char* command;
        const char* input;    // the file that must stay as it is
        const char* message;  // what the message says
        const char* link = nullptr;  // "name>target": a symbolic link made first
        const char* hard = nullptr;  // "name>target": a hard link made first
    } cases[] = {
        {"same name", "vam12 -o a.os a.os", "a.os", "output file a.os would overwrite source a.os"},
        {"symbolic link", "vam12 -o l.o a.os", "a.os", "output file l.o would overwrite source a.os", "l.o>a.os"},
        {"hard link", "vam12 -o h.o a.os", "a.os", "output file h.o would overwrite source a.os", nullptr,
         "h.o>a.os"},
        {"listing", "vam12 -l +l a.os a.os", "a.os", "listing file a.os would overwrite source a.os"},
        {"listing on output", "vam12 -o x.o +l x.o a.os", "a.os", "listing file x.o would overwrite output file x.o"},
        {"error file", "vam12 +e a.os a.os", "a.os", "error file a.os would overwrite source a.os"},
        {"include", "vam12 -o inc.inc inc.s", "inc.inc", "output file inc.inc would overwrite include file inc.inc"},
        {"listing on include", "vam12 +l inc.inc inc.s", "inc.inc",
         "listing file inc.inc would overwrite include file inc.inc"},
        {"listing on include", "vam12 -b +l inc.inc inc.s", "inc.inc",
         "listing file inc.inc would overwrite include file inc.inc"},
        {"error file on include", "vam12 +e inc.inc inc.s", "inc.inc",
         "error file inc.inc would overwrite include file inc.inc"},
        {"same name", "vpm12 -o a.c a.c", "a.c", "output file a.c would overwrite source a.c"},
        {"error file", "vpm12 +ea.c -o x.i a.c", "a.c", "error file a.c would overwrite source a.c"},
        {"error file link", "vpm12 +e e.err -o x.i a.c", "a.c", "error file e.err would overwrite source a.c",
         "e.err>a.c"},
        {"include", "vpm12 -o inc.h inc.c", "inc.h", "output file inc.h would overwrite include file inc.h"},
        {"error file on include", "vpm12 +e inc.h -o x.i inc.c", "inc.h",
         "error file inc.h would overwrite include file inc.h"},
        {"same name", "vgm12 -t2 -o a.i a.i", "a.i", "output file a.i would overwrite input file a.i"},
        {"symbolic link", "vgm12 -o l.s a.i", "a.i", "output file l.s would overwrite input file a.i", "l.s>a.i"},
        {"error file", "vgm12 +ea.i -o x.s a.i", "a.i", "error file a.i would overwrite input file a.i"},
        {"same name", "vom12 -o a.gs a.gs", "a.gs", "output file a.gs would overwrite input file a.gs"},
        {"same name", "vinsp -o a.o a.o", "a.o", "result file a.o would overwrite object a.o"},
        {"same name", "vdbconv -o a.h12 a.h12", "a.h12", "output file a.h12 would overwrite input file a.h12"},
        {"symbolic link", "vdbconv -o l.elf a.h12", "a.h12", "output file l.elf would overwrite input file a.h12",
         "l.elf>a.h12"},
        {"default name", "vdbconv p.elf", "p.elf", "output file p.elf would overwrite input file p.elf"},
        {"link file", "vbind -o a.lkf a.lkf", "a.lkf", "output file a.lkf would overwrite link file a.lkf"},
        {"object", "vbind -o a.o a.lkf", "a.o", "output file a.o would overwrite input file a.o"},
        {"map", "vbind -o x.h12 -ma.o a.lkf", "a.o", "map file a.o would overwrite input file a.o"},
        {"map on output", "vbind -o out.h12 -mout.h12 a.lkf", "a.lkf",
         "map file out.h12 would overwrite output file out.h12"},
        {"error file", "vbind -e a.lkf -o x.h12 a.lkf", "a.lkf", "error file a.lkf would overwrite link file a.lkf"},
        {"error file on object", "vbind -e a.o -o x.h12 a.lkf", "a.o",
         "error file a.o would overwrite input file a.o"},
        {"error file on +inc", "vbind -e part.lkf -o x.h12 inc.lkf", "part.lkf",
         "error file part.lkf would overwrite link file part.lkf"},
        {"listing link", "vtm12 -l -cl ls a.c", "a.c", "listing file ls/a.ls would overwrite source a.c",
         "ls/a.ls>../a.c"},
        {"error file link", "vtm12 -e a.c", "a.c", "error file a.err would overwrite source a.c", "a.err>a.c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.command);
        auto split = [](const char* pair) {
            std::string text = pair;
            return std::pair{text.substr(0, text.find('>')), text.substr(text.find('>') + 1)};
        };
        if (c.link) fs::create_symlink(split(c.link).second, dir.path() / split(c.link).first);
        if (c.hard) fs::create_hard_link(dir.path() / split(c.hard).second, dir.path() / split(c.hard).first);
        const std::vector<std::string> before = entries();
        const std::string input = dir.read(c.input);
        HostileRun r = run(c.command);
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("can't write"), std::string::npos) << "no write failed: " << r.err;
        EXPECT_EQ(r.err.find("errors reported in"), std::string::npos) << "the messages are here: " << r.err;
        EXPECT_EQ(dir.read(c.input), input);
        EXPECT_EQ(entries(), before) << "no output is written";
        if (c.link) fs::remove(dir.path() / split(c.link).first);
        if (c.hard) fs::remove(dir.path() / split(c.hard).first);
    }
}

// The standard output sent to an input (appended, `>> m.c`, so the shell
// leaves it whole) is an output like any other: a run that would write there
// is refused before it writes, and the input keeps every byte. (The
// preprocessor read its own output back and grew the source without end.)
TEST_F(Hostile, StandardOutputSentToAnInputIsRefused) {
    struct Case {
        const char* command;
        const char* input;
        const char* message;
    } cases[] = {
        {"vpm12 -e a.c", "a.c", "standard output would overwrite source a.c"},
        {"vpm12 -md -o x.i a.c", "a.c", "standard output would overwrite source a.c"},
        {"vgm12 a.i", "a.i", "standard output would overwrite input file a.i"},
        {"vom12 a.gs", "a.gs", "standard output would overwrite input file a.gs"},
        {"vam12 -md a.os", "a.os", "standard output would overwrite source a.os"},
        {"vinsp a.o", "a.o", "standard output would overwrite object a.o"},
        {"vbind -u15 -o x.h12 a.lkf", "a.lkf", "standard output would overwrite link file a.lkf"},
        {"vdbconv -v -o x.elf a.h12", "a.h12", "standard output would overwrite input file a.h12"},
        {"vtm12 a.c", "a.c", "standard output would overwrite source a.c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::vector<std::string> before = entries();
        const std::string input = dir.read(c.input);
        HostileRun r = run(std::vector<std::string>{"/bin/sh", "-c",
                                                    std::string("exec \"$0\"/") + c.command + " >> " + c.input,
                                                    VT_BIN_DIR});
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(dir.read(c.input), input);
        EXPECT_EQ(entries(), before) << "no output is written";
    }
    // Sent elsewhere, it is written.
    EXPECT_EQ(run(std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\"/vgm12 a.i >> x.s", VT_BIN_DIR}).status, 0);
    EXPECT_NE(dir.read("x.s"), "");
    // The parser's messages sent to its source: it read its own "#error"
    // lines back as directives that gave more, without end. It ends at once;
    // the one line it adds is why.
    const std::string source = dir.read("a.c");
    HostileRun r = run(std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\"/vpm12 -o y.i a.c 2>> a.c", VT_BIN_DIR});
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read("a.c"), source + "#error vpm12 a.c:0 standard error output would overwrite source a.c\n");
    EXPECT_FALSE(dir.exists("y.i"));
}

// A source, object or command file that is no file is refused with its kind
// named, at once: a device is not read without end, a FIFO is neither waited
// on nor read (nobody writing into it, or a program that has written a
// source's text and holds it open), a directory is not taken for an empty file.
TEST_F(Hostile, InputsThatAreNoFilesAreRefusedByKind) {
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("fed").c_str(), 0600), 0);
    const int writer = ::open(dir.file("fed").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::string text = "int x;\n";
    ASSERT_EQ(::write(writer, text.data(), text.size()), ssize_t(text.size()));
    fs::create_symlink("/dev/zero", dir.path() / "zero");
    fs::create_directory(dir.path() / "folder");
    ASSERT_TRUE(dir.write("in.lkf", "+seg .text -b0x4000\nNAME\n"));
    ASSERT_TRUE(dir.write("inc.lkf", "+seg .text -b0x4000\n+inc NAME\n"));
    const char* const commands[] = {
        "vpm12 -o x.i NAME",   "vam12 NAME",   "vgm12 -o x.s NAME", "vom12 -o x.s NAME",
        "vbind -o x.h12 NAME", "vbind -o x.h12 in.lkf", "vbind -o x.h12 inc.lkf",
        "vinsp NAME",          "vdbconv NAME", "vtm12 -f NAME a.c",
        "vtirdump NAME",
    };
    struct Kind {
        const char* name;
        const char* text;
    } kinds[] = {{"zero", "zero is a device"},
                 {"fifo", "fifo is a FIFO"},
                 {"fed", "fed is a FIFO"},
                 {"folder", "folder is a directory"}};
    for (const Kind& k : kinds) {
        ASSERT_TRUE(dir.write("in.lkf", std::string("+seg .text -b0x4000\n") + k.name + "\n"));
        ASSERT_TRUE(dir.write("inc.lkf", std::string("+seg .text -b0x4000\n+inc ") + k.name + "\n"));
        const std::vector<std::string> before = entries();
        for (std::string command : commands) {
            if (size_t at = command.find("NAME"); at != std::string::npos) command.replace(at, 4, k.name);
            SCOPED_TRACE(command);
            HostileRun r = run(command);
            EXPECT_FALSE(r.hung);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find(std::string(k.text) + ", not a file to read"), std::string::npos) << r.err;
            EXPECT_EQ(entries(), before) << "no output is written";
        }
    }
    char held[16];
    EXPECT_EQ(::read(writer, held, sizeof held), ssize_t(text.size())) << "nothing is taken from the FIFO";
    ::close(writer);
}

// Include trees: a chain deeper than the bound, and files that include the
// next one twice (2^40 opens), end at once with a message naming the file.
TEST_F(Hostile, NestsAndIncludeTreesAreBounded) {
    const int levels = 40;
    for (int i = 0; i < levels; ++i) {
        const std::string next = std::to_string(i + 1);
        ASSERT_TRUE(dir.write("t" + std::to_string(i) + ".h", "#include \"t" + next + ".h\"\n#include \"t" + next + ".h\"\n"));
        ASSERT_TRUE(dir.write("t" + std::to_string(i) + ".inc", "\tinclude\t\"t" + next + ".inc\"\n\tinclude\t\"t" + next + ".inc\"\n"));
        ASSERT_TRUE(dir.write("t" + std::to_string(i) + ".lkf", "+inc t" + next + ".lkf\n+inc t" + next + ".lkf\n"));
    }
    ASSERT_TRUE(dir.write("t40.h", "int x;\n"));
    ASSERT_TRUE(dir.write("t40.inc", "\tdc.b\t1\n"));
    ASSERT_TRUE(dir.write("t40.lkf", "+seg .text -b0x4000\n"));
    ASSERT_TRUE(dir.write("tree.c", "#include \"t0.h\"\n"));
    ASSERT_TRUE(dir.write("tree.s", "\tinclude\t\"t0.inc\"\n"));
    // A chain of +inc files far deeper than the bound.
    const int chain = 30000;
    for (int i = 0; i < chain; ++i)
        ASSERT_TRUE(dir.write("c" + std::to_string(i) + ".lkf", "+inc c" + std::to_string(i + 1) + ".lkf\n"));
    ASSERT_TRUE(dir.write("c" + std::to_string(chain) + ".lkf", "+seg .text -b0x4000\n"));
    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"vpm12 -o tree.i tree.c", "too many files opened: "},
        {"vam12 tree.s", "too many files opened: "},
        {"vbind -o tree.h12 t0.lkf", "too many files opened: "},
        {"vbind -o chain.h12 c0.lkf", "+inc nesting too deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        HostileRun r = run(c.command);
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(dir.exists("tree.i") || dir.exists("tree.o") || dir.exists("tree.h12") || dir.exists("chain.h12"));
    }
}

// A run that printed an "#error" ends with a non-zero status and writes no
// output: numbers in a link file that are no numbers, a NUL in a source, an
// entry that is neither a symbol nor a number.
TEST_F(Hostile, AnErrorIsNeverReportedAsSuccess) {
    struct Case {
        const char* file;  // written first, "" for none
        std::string text;
        const char* command;
        const char* message;
        const char* output;  // must not appear
    } cases[] = {
        {"b.lkf", "+seg .text -b0xZZ\na.o\n", "vbind -o b.h12 -mb.map b.lkf", "bad expression (0xZZ) in -b", "b.h12"},
        {"b.lkf", "+seg .text -b4000x\na.o\n", "vbind -o b.h12 -mb.map b.lkf", "bad expression (x) in -b", "b.map"},
        {"b.lkf", "+seg .text -b0x4000 -o0x80q0\na.o\n", "vbind -o b.h12 b.lkf", "bad expression (q0) in -o",
         "b.h12"},
        {"b.lkf", std::string("+seg .text -b0x40\0" "00\na.o\n", 25), "vbind -o b.h12 b.lkf", "bad expression",
         "b.h12"},
        {"n.s", std::string("\tdc.b\t1\0,2,3\n", 13), "vam12 n.s", "n.s:1\tbad character", "n.o"},
        {"", "", "vdbconv -e nosuch -o e.elf a.h12", "entry symbol nosuch not found", "e.elf"},
        {"", "", "vdbconv -e 12zz -o e.elf a.h12", "bad entry address 12zz", "e.elf"},
        {"", "", "vdbconv -e 4294967296 -o e.elf a.h12", "bad entry address 4294967296", "e.elf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        if (*c.file) {
            ASSERT_TRUE(dir.write(c.file, c.text));
        }
        HostileRun r = run(c.command);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(dir.exists(c.output));
    }
    // What is a symbol or a whole number is taken.
    for (const char* entry : {"-e _f", "-e 0x4000", "-e 16384"}) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(run(std::string("vdbconv ") + entry + " -o e.elf a.h12").status, 0);
        EXPECT_TRUE(dir.exists("e.elf"));
        fs::remove(dir.path() / "e.elf");
    }
}

// Memory running out is a fatal error like any other: "no memory", status 1
// and no output, where the parser and the assembler were ended by an
// uncaught exception. The limit leaves room for the small program; the large
// one (20,000 functions) does not fit it. The code generator and the
// inspector take a function or a record at a time: no input of a test's size
// takes them there.
TEST_F(Hostile, RunningOutOfMemoryIsReported) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps more than any limit a test can set";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer maps more than any limit a test can set";
#endif
#endif
    constexpr size_t kLimit = size_t(16) << 20;
    std::string text = "int g[100];\n";
    for (int i = 0; i < 20000; ++i) {
        const std::string n = std::to_string(i), k = std::to_string(i % 100);
        text += "int f" + n + "(int a) { int b = a * " + n + "; if (b > g[" + k + "]) g[" + k + "] = b; return b; }\n";
    }
    ASSERT_TRUE(dir.write("big.c", text));
    for (const char* step : {"vpm12 -o big.i big.c", "vgm12 -o big.gs big.i", "vom12 -o big.os big.gs"})
        ASSERT_EQ(run(step).status, 0) << step;
    const struct {
        const char* large;
        const char* small;
        const char* output;  // of the large run: must not appear
    } cases[] = {
        {"vpm12 -o x.i big.c", "vpm12 -o y.i a.c", "x.i"},
        {"vom12 -o x.os big.gs", "vom12 -o y.os a.gs", "x.os"},
        {"vam12 -o x.o big.os", "vam12 -o y.o a.os", "x.o"},
        {"vtm12 +hcs12 big.c", "vtm12 +hcs12 a.c", "big.o"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.large);
        HostileRun small = run(hostile_command(c.small), kLimit);
        EXPECT_EQ(small.status, 0) << small.err;
        HostileRun r = run(hostile_command(c.large), kLimit);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("no memory"), std::string::npos) << r.err;
        EXPECT_FALSE(dir.exists(c.output));
    }
}

// A control character in a source, a name or a number reaches a message as
// its code, never as the raw byte (a NUL, or an escape that would drive the
// terminal); a byte above 0x7F alone is a code too, UTF-8 text stays.
TEST_F(Hostile, MessagesShowControlCharactersAsCodes) {
    struct Case {
        const char* file;
        std::string text;
        const char* command;
        const char* message;
    } cases[] = {
        {"c.c", std::string("int a;\0\n", 8), "vpm12 -o c.i c.c", "c.c:1(6) bad character \\x00"},
        {"c.c", "int a\x01;\n", "vpm12 -o c.i c.c", "bad character \\x01"},
        {"c.c", "int e\xC3\xA9;\n", "vpm12 -o c.i c.c", "c.c:1(5) bad character \\xC3"},
        {"c.c", "#error clear \x1B[2J \xC3\xA9\n", "vpm12 -o c.i c.c", "clear \\x1B[2J \xC3\xA9"},
        {"c.c", "#pragma message ring \x07 bell\n", "vpm12 -o c.i c.c", "#message ring \\x07 bell"},
        {"n.s", std::string("\tdc.b\t1\0,2,3\n", 13), "vam12 n.s", "n.s:1\tbad character \\x00"},
        {"n.s", "\tinclude\t\"x\x1B[2J.inc\"\n", "vam12 n.s", "can't open x\\x1B[2J.inc"},
        {"c.lkf", "+seg .text -b0x4000\nfoo\x1B[2J.o\n", "vbind -o c.h12 c.lkf", "can't open file foo\\x1B[2J.o"},
        {"c.lkf", "+seg .text -b0x1\x07" "000\na.o\n", "vbind -o c.h12 c.lkf", "bad expression (\\x07" "000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + ": " + c.message);
        ASSERT_TRUE(dir.write(c.file, c.text));
        HostileRun r = run(c.command);
        EXPECT_FALSE(r.hung);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        for (char ch : r.err) {
            const unsigned char byte = static_cast<unsigned char>(ch);
            EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || ch == '\t' || ch == '\n') << "raw byte " << int(byte);
        }
    }
}

// The same for names given on the command line that name no file to read or
// write, or no option: each program's message shows their codes (the
// terminal took an escape in the name as its own command).
TEST_F(Hostile, MessagesShowControlCharactersOfNamesGivenAsCodes) {
    const std::string name = "n\x1B[2J\x07";
    const char* const commands[] = {
        "vgm12 -o x.s NAME.i", "vom12 -o x.s NAME.s",     "vam12 NAME.s",          "vinsp NAME.o",
        "vdbconv NAME.h12",    "vtm12 -f NAME.vtf a.c",   "vam12 -o NAME/x.o a.os", "vgm12 -o NAME/x.s a.i",
        "vom12 -o NAME/x a.gs", "vinsp -o NAME/x a.o",    "vdbconv -o NAME/x a.h12", "vtm12 -co NAME a.c",
        "vgm12 -NAME a.i",     "vdbconv -e NAME a.h12",
    };
    for (std::string command : commands) {
        command.replace(command.find("NAME"), 4, name);
        SCOPED_TRACE(command);
        HostileRun r = run(command);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("n\\x1B[2J\\x07"), std::string::npos) << r.err;
        for (char ch : r.err) {
            const unsigned char byte = static_cast<unsigned char>(ch);
            EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || ch == '\t' || ch == '\n') << "raw byte " << int(byte);
        }
    }
}

// Long names, names that look like options or hold quotes, a UTF-8 byte order
// mark, and a current directory that is gone: each reaches the output whole.
TEST_F(Hostile, NamesAndTextsArriveWhole) {
    // Identifiers of 250 characters and more, with debug information: the
    // compiler's own output assembles, links, runs and converts, and the
    // function (whose debug records hold its name cut), its parameter and its
    // local keep their whole names in the DWARF.
    for (int length : {250, 260, 600, 1000}) {
        SCOPED_TRACE(length);
        const std::string n(size_t(length), 'v');
        ASSERT_TRUE(dir.write("long.c", "struct S" + n + " { int m" + n + "; } s" + n + ";\nstatic int st" + n +
                                            " = 5;\nint f" + n + "(int a" + n + ") { static int loc" + n +
                                            "; loc" + n + " += a" + n + "; return a" + n + " + s" + n + ".m" +
                                            n + " + st" + n + " + loc" + n + "; }\n"));
        HostileRun r = run("vtm12 +debug long.c");
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(dir.write("long.lkf", "+seg .text -b0x4000\n+seg .data -b0x1000\nlong.o\n"));
        r = run("vbind -o long.h12 long.lkf");
        EXPECT_EQ(r.status, 0) << r.err;
        r = run("vdbconv long.h12");
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string elf = dir.read("long.elf");
        for (const std::string& name : {"f" + n, "a" + n, "loc" + n})
            EXPECT_NE(elf.find(name + '\0'), std::string::npos) << name.substr(0, 4);
    }

    // Operands that look like options or hold a double quote are the passes' operands too.
    ASSERT_TRUE(dir.write("-d.c", "int d;\n"));
    ASSERT_TRUE(dir.write("q\"x.c", "int q;\n"));
    HostileRun r = run(std::vector<std::string>{std::string(VT_BIN_DIR) + "/vtm12", "--", "-d.c", "q\"x.c"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.exists("-d.o"));
    EXPECT_TRUE(dir.exists("q\"x.o"));
    // The compiler's listing and debug information carry the source's name in
    // the assembler's double-quoted strings: a name holding a double quote is
    // refused by name (the assembler failed on the generated text, naming a
    // temporary file). The assembler's own line information quotes it with
    // single quotes, and refuses a name holding both.
    for (const char* option : {"-l", "+debug"}) {
        SCOPED_TRACE(option);
        r = run(std::vector<std::string>{std::string(VT_BIN_DIR) + "/vtm12", option, "q\"x.c"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("file name with a double quote for -l or -x: q\"x.c"), std::string::npos) << r.err;
        EXPECT_FALSE(dir.exists("q\"x.ls"));
    }
    ASSERT_TRUE(dir.write("q\"x.s", "\tnop\n"));
    ASSERT_TRUE(dir.write("q\"'x.s", "\tnop\n"));
    r = run("vam12 -x q\"x.s");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(dir.read("q\"x.o").find("q\"x.s"), std::string::npos) << "the file's name in the debug records";
    r = run("vam12 -x q\"'x.s");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("file name with both quotes for -x: q\"'x.s"), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("q\"'x.o"));

    // A byte order mark before the first comment of a C, assembly and link file.
    const std::string mark = "\xEF\xBB\xBF";
    ASSERT_TRUE(dir.write("bom.c", mark + "/* first */ int b;\n"));
    ASSERT_TRUE(dir.write("bom.s", mark + "; first\n\tdc.b\t1\n"));
    ASSERT_TRUE(dir.write("bom.lkf", mark + "# a comment of words\n+seg .text -b0x4000\na.o\n"));
    for (const char* command : {"vpm12 -o bom.i bom.c", "vam12 bom.s", "vbind -o bom.h12 bom.lkf"}) {
        SCOPED_TRACE(command);
        r = run(command);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }

    // With the current directory gone, the temporaries go where TMPDIR says.
    fs::create_directory(dir.path() / "tmp");
    fs::create_directory(dir.path() / "obj");
    fs::create_directory(dir.path() / "gone");
    const std::string script = "cd gone && rmdir ../gone && TMPDIR='" + dir.file("tmp") + "' VTTEMP= exec '" +
                               VT_BIN_DIR + "/vtm12' -co '" + dir.file("obj") + "' '" + dir.file("a.c") + "'";
    r = run(std::vector<std::string>{"/bin/sh", "-c", script});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.exists("obj/a.o"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));
}

}  // namespace
