// The INI profile library: the semantics the debugger's settings rely on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/profile.h"
#include "tests/support/scratch_dir.h"

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1); }
    test_support::ScratchDir dir{"vt-profile"};
};

TEST_F(ProfileTest, ReadsByCaseBlindNamesAndTrimsValues)
{
    dir.write("KIVDEBUG.INI",
              "; comment\r\n[Options]\r\n  NoDupFiles =  1  \r\nPath=a|b\r\n\r\n[LOAD]\r\nCode=0\r\nEmpty=\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"options", "nodupfiles", "1"}, {"OPTIONS", "PATH", "a|b"}, {"Load", "code", "0"},
        {"load", "empty", ""},          {"load", "missing", "dflt"}, {"nosuch", "code", "dflt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(get_profile_string(c.section, c.key, " dflt ", "KIVDEBUG.INI"), c.expected)
            << c.section << "/" << c.key;
    EXPECT_EQ(get_profile_int("options", "nodupfiles", 7, "KIVDEBUG.INI"), 1);
    EXPECT_EQ(get_profile_int("options", "path", 7, "KIVDEBUG.INI"), 7);  // no digits
    EXPECT_EQ(get_profile_int("options", "none", -3, "KIVDEBUG.INI"), -3);
    EXPECT_EQ(get_profile_string("x", "y", "d", "NOFILE.INI"), "d");
    EXPECT_EQ(get_profile_keys("OPTIONS", "KIVDEBUG.INI"), (std::vector<std::string>{"NoDupFiles", "Path"}));
}

TEST_F(ProfileTest, WritesReplaceAddAndDelete)
{
    dir.write("K.INI", "; keep me\n[A]\nOne=1\nTwo=2\n\n[B]\nX=y\n");
    ASSERT_TRUE(write_profile_string("a", "ONE", " 10 ", "K.INI"));   // replaced, name keeps its case
    ASSERT_TRUE(write_profile_string("a", "Three", "3", "K.INI"));    // added after the last key
    ASSERT_TRUE(write_profile_string("A", "two", std::nullopt, "K.INI"));  // null value deletes
    ASSERT_TRUE(write_profile_string("C", "New", "v", "K.INI"));      // new section at the end
    ASSERT_TRUE(write_profile_string("b", std::nullopt, std::nullopt, "K.INI"));  // null key: whole section
    ASSERT_TRUE(write_profile_string("nosuch", "k", std::nullopt, "K.INI"));     // nothing to delete
    EXPECT_EQ(dir.read("K.INI"), "; keep me\n[A]\nOne=10\nThree=3\n\n[C]\nNew=v\n");
}

TEST_F(ProfileTest, TheSettingsDirectoryAndNames)
{
    EXPECT_EQ(profile_directory(), dir.path().string());
    EXPECT_EQ(profile_path("KIVDEBUG.INI"), dir.file("KIVDEBUG.INI"));
    EXPECT_EQ(profile_path("sub\\x.ini"), "sub/x.ini");
    // A bare name creates the settings directory when it is missing.
    ::setenv("KIVDEBUG_HOME", (dir.path() / "fresh").c_str(), 1);
    ASSERT_TRUE(write_profile_string("S", "k", "v", "FPROG.INI"));
    EXPECT_EQ(dir.read("fresh/FPROG.INI"), "[S]\nk=v\n");
    ::unsetenv("KIVDEBUG_HOME");
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ(profile_directory(), "/xdg/kivdebug");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(profile_directory(), "/home/u/.config/kivdebug");
}

TEST_F(ProfileTest, AnUnwritableFileIsLeftAsItWas)
{
    EXPECT_FALSE(write_profile_string("S", "k", "v", "/proc/none/x.ini"));
}

// What is no settings file - a FIFO with no writer, a device, a directory, a
// file beyond the bound - reads as a missing file at once (no wait, nothing
// read) and is never written: each stays what it was.
TEST_F(ProfileTest, FilesThatAreNoSettingsFilesReadAsNoneAndStayAsTheyAre)
{
    ASSERT_EQ(::mkfifo(dir.file("FIFO.INI").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.file("ZERO.INI").c_str()), 0);
    std::filesystem::create_directory(dir.path() / "DIR.INI");
    // A sparse file one byte past the bound, whose first line is a section.
    dir.write("HUGE.INI", "[S]\nk=v\n");
    ASSERT_EQ(::truncate(dir.file("HUGE.INI").c_str(), PROFILE_FILE_LIMIT + 1), 0);
    struct Case {
        const char* name;
        const char* problem;
    };
    const Case cases[] = {{"FIFO.INI", "not a regular file"},
                          {"ZERO.INI", "not a regular file"},
                          {"DIR.INI", "not a regular file"},
                          {"HUGE.INI", "too large for a settings file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(profile_file_problem(c.name), c.problem);
        EXPECT_EQ(get_profile_string("S", "k", "dflt", c.name), "dflt");
        EXPECT_EQ(get_profile_int("S", "k", 5, c.name), 5);
        EXPECT_FALSE(write_profile_string("S", "k", "new", c.name));
        std::string why;
        EXPECT_FALSE(hold_profile_file(c.name, false, &why));
        EXPECT_EQ(why, c.problem);
    }
    struct stat st;
    ASSERT_EQ(::lstat(dir.file("FIFO.INI").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(dir.file("ZERO.INI").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(dir.file("HUGE.INI").c_str(), &st), 0);
    EXPECT_EQ(static_cast<size_t>(st.st_size), PROFILE_FILE_LIMIT + 1);
    EXPECT_EQ(profile_file_problem("NOFILE.INI"), "");
}

// A held file is read once; a fresh hold is written only when committed,
// whole, and a failed commit leaves the old file as it was.
TEST_F(ProfileTest, HeldFiles)
{
    dir.write("S.INI", "[A]\nx=1\n");
    ASSERT_TRUE(hold_profile_file("S.INI", false));
    dir.write("S.INI", "[A]\nx=2\n");
    EXPECT_EQ(get_profile_string("A", "x", "", "S.INI"), "1");  // the copy
    ASSERT_TRUE(write_profile_string("A", "y", "3", "S.INI"));   // written through
    EXPECT_EQ(dir.read("S.INI"), "[A]\nx=1\ny=3\n");
    // A fresh hold inside it serves until it goes.
    ASSERT_TRUE(hold_profile_file("S.INI", true));
    EXPECT_EQ(get_profile_string("A", "x", "none", "S.INI"), "none");
    ASSERT_TRUE(write_profile_string("B", "z", "4", "S.INI"));
    EXPECT_EQ(dir.read("S.INI"), "[A]\nx=1\ny=3\n");
    ASSERT_TRUE(commit_profile_file("S.INI"));
    EXPECT_EQ(dir.read("S.INI"), "[B]\nz=4\n");
    release_profile_file("S.INI");
    EXPECT_EQ(get_profile_string("A", "x", "", "S.INI"), "1");
    release_profile_file("S.INI");
    EXPECT_EQ(get_profile_string("B", "z", "", "S.INI"), "4");
    // A commit where no file can be written says so.
    ASSERT_TRUE(hold_profile_file("/proc/none/x.ini", true));
    EXPECT_TRUE(write_profile_string("A", "x", "1", "/proc/none/x.ini"));
    EXPECT_FALSE(commit_profile_file("/proc/none/x.ini"));
    release_profile_file("/proc/none/x.ini");
}

}  // namespace
