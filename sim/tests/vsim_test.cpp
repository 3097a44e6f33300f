// The runner as a program: output, exit status, cycle count, errors.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "programs.h"

namespace {

struct VsimRun {
    int status;
    std::string out, err;
};

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs vsim; its standard output goes to a file that is read back, or where
// `redirection` (shell text such as "> /dev/full") sends it.
VsimRun run_vsim(const std::string& arguments, const std::string& redirection = "")
{
    // Files named after the running test: tests may run in parallel.
    std::string dir = VT_BUILD_DIR;
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string out = dir + "/vsim_" + name + ".out", err = dir + "/vsim_" + name + ".err";
    std::string command = std::string(VT_BIN_DIR) + "/vsim " + arguments + " " +
                          (redirection.empty() ? "> " + out : redirection) + " 2> " + err;
    int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, redirection.empty() ? slurp(out) : "", slurp(err)};
}

// A 64 KB image (ends at 0xffff) with the hello program and its reset vector.
std::string write_image(const std::string& name, std::vector<uint8_t> program)
{
    std::vector<uint8_t> image(0x4000, 0xFF);  // 0xc000-0xffff
    for (size_t i = 0; i < program.size(); ++i)
        image[i] = program[i];
    auto message = hello_message();
    for (size_t i = 0; i < message.size(); ++i)
        image[0x20 + i] = message[i];
    image[0x3FFE] = 0xC0;
    image[0x3FFF] = 0x00;
    std::string path = std::string(VT_BUILD_DIR) + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                               static_cast<std::streamsize>(image.size()));
    return path;
}

}  // namespace

TEST(Vsim, RunsProgramPrintsOutputAndEndsWithStatus)
{
    std::string path = write_image("vsim_hello.bin", hello_program());
    VsimRun r = run_vsim(path);
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.out, "Hi\n");
    EXPECT_EQ(r.err, "");

    r = run_vsim("-n " + path);
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.err.rfind("cycles: ", 0), 0u) << r.err;

    r = run_vsim("-t " + path);
    EXPECT_NE(r.err.find("00c000  lds   #0x3f00"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("bgnd"), std::string::npos);
}

// The standard input feeds the SCI0 receiver; its end is a break, which
// the program sees as often as it looks.
TEST(Vsim, StandardInputReachesTheSerialReceiver)
{
    std::string path = write_image("vsim_echo.bin", echo_program());
    std::string input = std::string(VT_BUILD_DIR) + "/vsim_echo.in";
    std::ofstream(input, std::ios::binary) << std::string("12 ab\n\0\xff", 8);
    VsimRun r = run_vsim(path + " < " + input);
    EXPECT_EQ(r.status, 8) << r.err;
    EXPECT_EQ(r.out, std::string("12 ab\n\0\xff", 8));
    r = run_vsim(path + " < /dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // A program that never turns its receiver on reads nothing.
    r = run_vsim(write_image("vsim_hello_in.bin", hello_program()) + " < " + input);
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.out, "Hi\n");
}

TEST(Vsim, CycleCountOfEitherCore)
{
    // lds #, call 0xc010 page 0x3f, (rtc at 0xc010), bgnd
    std::vector<uint8_t> program = {0xCF, 0x3F, 0x00, 0x4A, 0xC0, 0x10, 0x3F, 0x00};
    program.resize(0x11, 0xA7);
    program[0x10] = 0x0A;
    std::string path = write_image("vsim_call.bin", program);
    EXPECT_EQ(run_vsim("-n " + path).err, "cycles: 20\n");     // 2 + 7 + 6 + 5
    EXPECT_EQ(run_vsim("-n -k " + path).err, "cycles: 22\n");  // 2 + 8 + 7 + 5
}

TEST(Vsim, RunsOnAChipModel)
{
    // The hello image in the fixed top page of chips of either core family;
    // the SCI sits at the same place on every model.
    std::string path = write_image("vsim_models.bin", hello_program());
    for (const char* model : {"-mDB128", "-mtk144", "-m9S12E256"}) {
        SCOPED_TRACE(model);
        VsimRun r = run_vsim(std::string(model) + " " + path);
        EXPECT_EQ(r.status, 7);
        EXPECT_EQ(r.out, "Hi\n");
    }
    VsimRun r = run_vsim("-mDJ256 " + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vsim: unknown chip model DJ256\n");
}

TEST(Vsim, EndsWithMessagesWhenTheRunCannotEnd)
{
    std::string loop = write_image("vsim_loop.bin", {0x20, 0xFE});
    VsimRun r = run_vsim("-c5000 " + loop);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vsim: cycle limit reached\n");

    std::string wait = write_image("vsim_wai.bin", {0xCF, 0x3F, 0x00, 0x3E});
    r = run_vsim(wait);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vsim: wai with no interrupt source\n");

    // A bare image without a reset vector runs from -e.
    std::string bare = std::string(VT_BUILD_DIR) + "/vsim_bare.bin";
    std::ofstream(bare, std::ios::binary) << std::string("\xC6\x09\x00", 3);  // ldab #9; bgnd
    EXPECT_EQ(run_vsim("-a0x1000 " + bare).err, "vsim: no reset vector\n");
    EXPECT_EQ(run_vsim("-a0x1000 -e0x1000 " + bare).status, 9);
    // An address beyond what it names is refused, not cut to its low bits.
    const struct {
        const char* options;
        const char* message;
    } beyond[] = {
        {"-a0x100001000 -e0x1000", "vsim: invalid load address 0x100001000\n"},
        {"-a-1 -e0x1000", "vsim: invalid load address -1\n"},
        {"-a0x1000zz -e0x1000", "vsim: invalid load address 0x1000zz\n"},
        {"-a0x1000 -e0x11000", "vsim: invalid start address 0x11000\n"},
        {"-a0x1000 -e-1", "vsim: invalid start address -1\n"},
    };
    for (const auto& b : beyond) {
        SCOPED_TRACE(b.options);
        r = run_vsim(std::string(b.options) + " " + bare);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, b.message);
    }

    r = run_vsim(std::string(VT_BUILD_DIR) + "/no_such_file.bin");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("can't open file"), std::string::npos);

    r = run_vsim("");
    EXPECT_EQ(r.status, 1);
}

// The cycle limit is the 64-bit counter's, taken as written: a limit beyond
// 32 bits is no small one, and what is no whole number it can hold is refused.
TEST(Vsim, CycleLimitIsTakenAsWritten)
{
    // ldaa #100; loop: deca; bne loop; ldab #9; bgnd: some 300 cycles.
    std::string counted = write_image("vsim_counted.bin", {0x86, 0x64, 0x43, 0x26, 0xFD, 0xC6, 0x09, 0x00});
    for (const char* limit : {"-c4294967396", "-c0x100000064", "-c18446744073709551615", "-c0"}) {
        SCOPED_TRACE(limit);
        VsimRun r = run_vsim(std::string(limit) + " " + counted);
        EXPECT_EQ(r.status, 9) << r.err;
    }
    EXPECT_EQ(run_vsim("-c100 " + counted).err, "vsim: cycle limit reached\n");
    for (const char* limit : {"-1", "2147483648x", "12zz", "18446744073709551616", "0x", "+5"}) {
        SCOPED_TRACE(limit);
        VsimRun r = run_vsim(std::string("-c") + limit + " " + counted);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("vsim: invalid cycle limit ") + limit + "\n");
    }
}

// Output that cannot be written (a closed standard output, a full device)
// ends the run with status 1 and a message, not with the program's status.
TEST(Vsim, OutputThatCannotBeWrittenEndsWithStatusOne)
{
    std::string path = write_image("vsim_full.bin", hello_program());
    std::vector<std::string> redirections = {">&-"};
    if (std::system("test -c /dev/full") == 0)
        redirections.push_back("> /dev/full");
    for (const std::string& redirection : redirections) {
        VsimRun r = run_vsim(path, redirection);
        EXPECT_EQ(r.status, 1) << redirection;
        EXPECT_EQ(r.err, "vsim: can't write output\n") << redirection;
        r = run_vsim("-n " + path, redirection);
        EXPECT_EQ(r.status, 1) << redirection;
        EXPECT_NE(r.err.find("vsim: can't write output\n"), std::string::npos) << redirection << ": " << r.err;
    }
    // Sent to the program's own file, the output would be written into it:
    // refused before the run, the file kept.
    const std::string program = slurp(path);
    VsimRun r = run_vsim(path, ">> " + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vsim: standard output would overwrite program " + path + "\n");
    EXPECT_EQ(slurp(path), program);
}

// Hand-written assembly programs, assembled by vam12 and linked by vbind.
TEST(Vsim, RunsAssembledAndLinkedPrograms)
{
    std::string bin = VT_BIN_DIR, dir = VT_BUILD_DIR, source = std::string(VT_SOURCE_DIR) + "/sim/tests/programs/";
    if (std::system(("test -x " + bin + "/vam12 -a -x " + bin + "/vbind").c_str()) != 0)
        GTEST_SKIP() << "assembler or linker not built";
    struct Case {
        const char* name;
        bool cpu12x;          // assembled for the HCS12X
        const char* options;  // of vsim
        const char* output;
        int status;
    } cases[] = {
        {"hello", false, "", "Hi\n", 5},   // SCI0 output, status in b
        {"paged", false, "", "P", 3},       // call into flash page 0x31 loaded by physical address
        {"xglobal", true, "-x", "G", 0},    // HCS12X: global store through GPAGE, word addition
        {"xglobal", true, "", "G", 0},      // the same; the chip chosen by the processor type
    };
    for (const Case& c : cases) {
        std::string stem = dir + "/vsim_e2e_" + c.name + (c.options[0] ? "_x" : "");
        std::string object = stem + ".o", linked = stem + ".h12", lkf = stem + ".lkf";
        std::string variant = c.cpu12x ? " -nx" : "";
        ASSERT_EQ(std::system((bin + "/vam12" + variant + " -o " + object + " " + source + c.name + ".s").c_str()), 0)
            << c.name;
        // The link command file names the object in the build directory.
        std::ifstream in(source + c.name + ".lkf");
        std::ofstream out(lkf);
        std::string line;
        while (std::getline(in, line))
            out << (line == std::string(c.name) + ".o" ? object : line) << "\n";
        out.close();
        ASSERT_EQ(std::system((bin + "/vbind -o " + linked + " " + lkf).c_str()), 0) << c.name;
        VsimRun r = run_vsim(std::string(c.options) + " " + linked);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.output) << c.name;
        if (c.cpu12x) {
            r = run_vsim("-t " + linked);
            EXPECT_NE(r.err.find("00c00a  gstaa 0xe010 "), std::string::npos) << r.err;
        }
    }
}
