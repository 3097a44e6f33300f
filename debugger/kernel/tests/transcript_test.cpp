// Golden transcripts: each session in transcripts/ (a NAME.cmd beside a
// NAME.expected) runs through the kernel against the simulated chip, in a
// copy of the directory; the transcript is the session's output followed
// by every file the session made. Before the sessions, every assembly
// source of the copy is assembled and every NAME.lkf linked into NAME.h12
// (the programs the sessions load). VT_UPDATE_GOLDEN=1 rewrites the
// expected files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <unistd.h>

#include "debugger/kernel/testing/transcript.h"
#include "platform/process.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path source_dir = fs::path(VT_SOURCE_DIR) / "debugger/kernel/tests/transcripts";

std::set<std::string> files_under(const fs::path& root)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            names.insert(fs::relative(e.path(), root).string());
    return names;
}

// The programs of the sessions, made in the copy.
void build_programs(const fs::path& dir)
{
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() == ".s") {
            ASSERT_EQ(run_process({std::string(VT_BIN_DIR) + "/vam12", "-o",
                                   fs::path(e.path()).replace_extension(".o").string(), e.path().string()}),
                      0)
                << e.path();
        }
    }
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() == ".lkf") {
            EXPECT_EQ(run_process({std::string(VT_BIN_DIR) + "/vbind", "-o",
                                   fs::path(e.path()).replace_extension(".h12").string(), e.path().string()}),
                      0)
                << e.path();
        }
    }
    fs::current_path(cwd);
}

// Runs one session in a fresh copy of the directory.
std::string transcript(const std::string& session)
{
    test_support::ScratchDir dir("vt-transcript");
    fs::copy(source_dir, dir.path(), fs::copy_options::recursive);
    build_programs(dir.path());
    const std::set<std::string> before = files_under(dir.path());
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    TranscriptResult result = RunTranscript(session + ".cmd", TranscriptOptions{});
    fs::current_path(cwd);
    std::string text = result.output;
    for (const std::string& name : files_under(dir.path()))
        if (!before.count(name))
            text += "==== " + name + " ====\n" + dir.read(name);
    return text;
}

std::vector<std::string> sessions()
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(source_dir))
        if (e.path().extension() == ".cmd" && fs::exists(fs::path(e.path()).replace_extension(".expected")))
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Transcripts, EverySessionMatchesItsGoldenFile)
{
    const bool update = std::getenv("VT_UPDATE_GOLDEN") != nullptr;
    std::vector<std::string> names = sessions();
    ASSERT_GE(names.size(), 5u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string got = transcript(name);
        const fs::path expected = source_dir / (name + ".expected");
        if (update)
            test_support::write_file(expected, got);
        EXPECT_EQ(got, test_support::read_file(expected));
    }
}

// The console harness: its command line (its sessions over the pod
// library run with the target layer's tests).
TEST(Transcripts, TheConsoleHarnessChecksItsCommandLine)
{
    test_support::ScratchDir dir("vt-kivcli");
    std::vector<std::string> argv = {"/bin/sh", "-c", "KIVDEBUG_HOME=\"$0\" \"$1\" -i \"$0\"/none.cmd > /dev/null 2>&1",
                                     dir.path().string(), std::string(VT_BIN_DIR) + "/kivcli"};
    EXPECT_EQ(run_process(argv), 1);
    argv[2] = "KIVDEBUG_HOME=\"$0\" \"$1\" > /dev/null 2>&1";
    EXPECT_EQ(run_process(argv), 1);
    EXPECT_FALSE(dir.exists("KIVDEBUG.INI"));  // no connection was tried
}

}  // namespace

namespace {

// The session of one command on the data program, up to the line after it.
std::string one_command(const fs::path& dir, const std::string& command)
{
    test_support::write_file(dir / "one.cmd", "load data.h12\n" + command + "\neval 1\n");
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    TranscriptResult result = RunTranscript("one.cmd", TranscriptOptions{});
    fs::current_path(cwd);
    std::string text = result.output;
    const size_t at = text.find(command + "\n");
    return at == std::string::npos ? text : text.substr(at + command.size() + 1);
}

}  // namespace

// Ranges of the memory commands end in the target's address space (24-bit
// paged addresses): one that runs past it is refused, not cut to 24 bits
// and walked for hours; an error's line ends before the next command's.
TEST(Transcripts, MemoryRangesEndInTheAddressSpace)
{
    test_support::ScratchDir dir("vt-ranges");
    fs::copy(source_dir, dir.path(), fs::copy_options::recursive);
    build_programs(dir.path());
    struct Case {
        const char* command;
        const char* output;  // up to the next command's echo
    };
    const Case cases[] = {
        {"dump 0 0xffffffff", "#error:  Wrong Range for DUMP \n"},
        {"dump 0xfffff0, 0x10", "#error:  Wrong Range for DUMP \n"},
        {"dump 0x1000000, 0x10", "#error:  Wrong Range for DUMP \n"},
        {"fill 0x1000 0x1000ffff 0", "#error:  Wrong Range for FILL \n"},
        {"fill /w 0x1000 0xffffffff 0", "#error:  Wrong Range for FILL \n"},
        {"fill 0xfffffe, 4 0", "#error:  Wrong Range for FILL \n"},
        {"mm 0xffff1000 0x44", "#error:  Wrong Start Address for FILL \n"},
        {"mm -1 1", "#error:  Wrong Start Address for FILL \n"},
        {"mm /l 0xfffffe 1", "#error:  Wrong Start Address for FILL \n"},
        {"fopen /c:5 nodir/x.txt", "#error: Can't Open:nodir/x.txt\n"},
        {"fill 0x1020, 2 0x55; mm 0xfffffc 0x66; mm 0x1022 0x66; dump 0x1020 0x1021",
         "001020 55 55 66 00 00 00 00 00 00 00 00 00 00 00 00 00 \n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(one_command(dir.path(), c.command), std::string(c.output) + "eval 1\n    1 = 1\n") << c.command;
}

// The console harness says when its standard output could not be written
// (a full device, a closed descriptor) and ends with status 1; the
// session's output file is written all the same.
TEST(Transcripts, TheConsoleHarnessSaysWhenItsOutputIsLost)
{
    test_support::ScratchDir dir("vt-kivcli-output");
    dir.write("s.cmd", "output s.out\neval 1\noutput\n");
    struct Case {
        const char* redirection;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"> /dev/full", 1, "kivcli: can't write standard output\n"},
        {">&-", 1, "kivcli: can't write standard output\n"},
        {"> \"$0\"/out.txt", 0, ""},
    };
    for (const Case& c : cases) {
        fs::remove(dir.path() / "s.out");
        const std::vector<std::string> argv = {
            "/bin/sh", "-c",
            std::string("cd \"$0\" && KIVDEBUG_HOME=\"$0\" \"$1\" -i s.cmd ") + c.redirection + " 2> err.txt",
            dir.path().string(), std::string(VT_BIN_DIR) + "/kivcli"};
        EXPECT_EQ(run_process(argv), c.status) << c.redirection;
        EXPECT_EQ(dir.read("err.txt"), c.error) << c.redirection;
        EXPECT_EQ(dir.read("s.out"), "eval 1\n    1 = 1\noutput\n") << c.redirection;
    }
    // Sent to its own command file, the session would be read back as
    // commands without end: refused, the file kept.
    const std::vector<std::string> argv = {
        "/bin/sh", "-c", "cd \"$0\" && KIVDEBUG_HOME=\"$0\" timeout 60 \"$1\" -i s.cmd >> s.cmd 2> err.txt",
        dir.path().string(), std::string(VT_BIN_DIR) + "/kivcli"};
    EXPECT_EQ(run_process(argv), 1);
    EXPECT_EQ(dir.read("err.txt"), "kivcli: standard output would overwrite command file s.cmd\n");
    EXPECT_EQ(dir.read("s.cmd"), "output s.out\neval 1\noutput\n");
}
