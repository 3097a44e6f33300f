// The INI profile library: the semantics the debugger's settings rely on.
#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
