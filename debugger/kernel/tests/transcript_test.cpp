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

// The console harness prints the same session.
TEST(Transcripts, TheConsoleHarnessPrintsTheSession)
{
    test_support::ScratchDir dir("vt-kivcli");
    fs::copy(source_dir, dir.path(), fs::copy_options::recursive);
    const std::string out = dir.file("stdout.txt");
    std::vector<std::string> argv = {"/bin/sh", "-c", "cd \"$0\" && \"$1\" -i statements.cmd > \"$2\"",
                                     dir.path().string(), std::string(VT_BIN_DIR) + "/kivcli", out};
    ASSERT_EQ(run_process(argv), 0);
    EXPECT_EQ(test_support::read_file(out), test_support::read_file(source_dir / "statements.expected"));
    argv[2] = "\"$1\" -i \"$0\"/none.cmd > /dev/null 2>&1";
    EXPECT_EQ(run_process(argv), 1);
    argv[2] = "\"$1\" > /dev/null 2>&1";
    EXPECT_EQ(run_process(argv), 1);
}

}  // namespace
