// The vdbconv program: operands, output files and exit statuses.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "tests/support/scratch_dir.h"
#include "tools/asm/testing/object_builder.h"

namespace {

struct ProgramRun {
    // Exit code from 0 to 255, or -1 when the shell did not exit normally or could not be started.
    int status;
    std::string out, err;
};

// Goes through the shell, so `arguments` is split into operands at spaces, and relative names
// resolve inside the scratch directory. Each call overwrites out.txt and err.txt there, so the
// texts are read back before returning.
ProgramRun run(const test_support::ScratchDir& dir, const std::string& arguments) {
    std::string command = "cd '" + dir.path().string() + "' && " + std::string(VT_BIN_DIR) + "/vdbconv " + arguments +
                          " >out.txt 2>err.txt";
    int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("out.txt"), dir.read("err.txt")};
}

std::string linked(const std::string& description) {
    // Built from iterators rather than a C string, so zero bytes in the object survive.
    std::vector<uint8_t> b = make_object_bytes(description);
    return std::string(b.begin(), b.end());
}

const std::string kProgram = "linked\nsection .text code at 0x8000 data 3d\nsymbol __stext 0x8000 section 1 defined public\n";

TEST(ConverterProgram, OperandsAndOutputNames) {
    test_support::ScratchDir dir("vdbconv-program");
    EXPECT_EQ(run(dir, "-v").status, 0);  // options only: nothing to do
    ASSERT_TRUE(dir.write("prog.h12", linked(kProgram)));
    ASSERT_TRUE(std::filesystem::create_directory(dir.path() / "d.v2"));
    ASSERT_TRUE(dir.write("d.v2/prog", linked(kProgram)));

    // The second operand names a file that was never written; status 0 and an empty err.txt show
    // it is not opened.
    ProgramRun r = run(dir, "prog.h12 ignored.h12");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    // The literal is split because `\x7fE` would be read as one longer hex escape.
    EXPECT_TRUE(dir.read("prog.elf").starts_with("\x7f" "ELF"));
    // The only dot is in the directory name, so .elf must be appended: d.v2/prog.elf, not d.elf.
    EXPECT_EQ(run(dir, "d.v2/prog").status, 0);
    EXPECT_TRUE(dir.exists("d.v2/prog.elf"));
    EXPECT_EQ(run(dir, "-o out.bin prog.h12").status, 0);
    EXPECT_EQ(dir.read("out.bin"), dir.read("prog.elf"));
    r = run(dir, "-v prog.h12");
    EXPECT_TRUE(r.out.starts_with("Reading Debug Symbols ..\nOutputing HEADER PART\n")) << r.out;
}

TEST(ConverterProgram, FailuresLeaveNoOutput) {
    test_support::ScratchDir dir("vdbconv-program");
    ProgramRun r = run(dir, "missing.h12");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "#error vdbconv missing.h12:0 can't read missing.h12\n");

    // A conversion that fails keeps an existing output file as it was.
    ASSERT_TRUE(dir.write("bad.h12", linked("linked proc 6 type 1\n")));
    // This is the default output name for bad.h12, so a premature open for writing would lose
    // "old".
    ASSERT_TRUE(dir.write("bad.elf", "old"));
    r = run(dir, "bad.h12");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("#error vdbconv bad.h12:0 unsupported processor\n")) << r.err;
    EXPECT_EQ(dir.read("bad.elf"), "old");

    // The input is valid here, leaving the missing output directory as the only cause of failure.
    ASSERT_TRUE(dir.write("prog.h12", linked(kProgram)));
    r = run(dir, "-o no/such/dir/prog.elf prog.h12");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "#error vdbconv no/such/dir/prog.elf:0 can't create no/such/dir/prog.elf\n");
}

}  // namespace
