// Numbers, command files, path variables, directory lists and path helpers.
#include "tools/common/cmdfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(ScanNumber, RadixRulesAndStopPosition) {
    struct Case {
        const char* text;
        int radix;
        long value;
        size_t stop;
    };
    // Radix 1 lets the prefix choose: 0x means 16, a leading 0 means 8, anything else 10. Digits
    // are not held to the radix: "19" in radix 8 is 1*8+9 = 17, and "129" in radix 2 is
    // (1*2+2)*2+9 = 17. The stop position counts skipped blanks, sign and prefix.
    const Case cases[] = {
        {"0x1F", 1, 31, 4},      {"0X1f", 1, 31, 4},   {"017", 1, 15, 3},
        {"-12", 1, -12, 3},      {"  +7", 1, 7, 4},    {"08", 1, 8, 2},
        {"12ab", 1, 12, 2},      {"ff", 16, 255, 2},   {"0xff", 16, 255, 4},
        {"z", 36, 35, 1},        {"19", 8, 17, 2},     {"129", 2, 17, 3},
        {"", 1, 0, 0},           {"-", 1, 0, 1},       {" +x", 1, 0, 2},
        // 32-bit arithmetic without an overflow test
        {"0xFFFFFFFF", 1, -1, 10}, {"0x100000001", 1, 1, 11},
    };
    for (const auto& k : cases) {
        // No case expects this start value, so the rows that expect 0 also prove that a result is
        // stored when no digit is found.
        long value = 12345;
        size_t stop = scan_number(k.text, &value, k.radix);
        EXPECT_EQ(value, k.value) << '"' << k.text << "\" radix " << k.radix;
        EXPECT_EQ(stop, k.stop) << '"' << k.text << "\" radix " << k.radix;
    }
}

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart; the test name keeps
        // the tests of one process apart.
        dir = fs::temp_directory_path() /
              ("vtcmd" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& content) {
        // Binary mode keeps "\r\n" and a missing last line end as the case gives them. The
        // temporary stream closes at the end of the statement, so the file is complete before its
        // path is returned.
        std::ofstream(dir / name, std::ios::binary) << content;
        return (dir / name).string();
    }
    fs::path dir;
};

using Words = std::vector<std::pair<std::string, int>>;

// Pairs compare with == and gtest can print them, so one EXPECT_EQ checks texts, line numbers and
// order together.
Words as_pairs(const std::vector<CommandFileWord>& words) {
    Words out;
    for (const auto& w : words) out.emplace_back(w.text, w.line);
    return out;
}

using CommandFileTest = TempDirTest;

TEST_F(CommandFileTest, WordsCommentsQuotesAndLineNumbers) {
    struct Case {
        const char* content;
        Words words;
    };
    // A "#" starts a comment only where a word could start, so a#b is one word, while 'x'#c ends
    // its word at the closing quote and drops the rest. A quote opens only at the start of a word,
    // and its closing quote ends the word: 'x'y gives two words, '' gives an empty one. Blank and
    // comment lines still count in the line numbers.
    const Case cases[] = {
        {"x\n\n  y\tz # comment\n", {{"x", 1}, {"y", 3}, {"z", 3}}},
        {"'a # b'\n", {{"a # b", 1}}},
        {"a#b\n", {{"a#b", 1}}},
        {"a #b c\n# whole line\nd", {{"a", 1}, {"d", 3}}},
        {"\"two words\" 'x'y\n", {{"two words", 1}, {"x", 1}, {"y", 1}}},
        {"ab\"cd e\n", {{"ab\"cd", 1}, {"e", 1}}},
        {"'' \"'\"\n", {{"", 1}, {"'", 1}}},
        {"'x'#c\n", {{"x", 1}}},
        // CRLF line ends read as LF ones
        {"a\r\nb c\r\n\r\nd\r\n", {{"a", 1}, {"b", 2}, {"c", 2}, {"d", 4}}},
    };
    for (const auto& k : cases) {
        std::string path = write("cmd.txt", k.content);
        std::vector<CommandFileWord> words;
        EXPECT_EQ(read_command_file(path, words), std::nullopt) << k.content;
        EXPECT_EQ(as_pairs(words), k.words) << k.content;
    }
}

TEST_F(CommandFileTest, FailureTexts) {
    struct Case {
        const char* content;
        std::string error;  // "%s" stands for the path
        Words made;         // words made before an unmatched quote
    };
    // After "in:" comes the line up to the end of the last word made, without that word's closing
    // quote. When the line has made no word yet, the whole line appears, with its leading blanks
    // and its line end.
    const Case cases[] = {
        {"# only a comment\n\n   \n\t# another\n", "no command found in %s", {}},
        {"", "no command found in %s", {}},
        {"a\nb 'c d\n", "unmatched ' in: b", {{"a", 1}, {"b", 2}}},
        {"  \"c d\n", "unmatched \" in:   \"c d\n", {}},
        {"\"a b\" 'c\n", "unmatched ' in: \"a b", {{"a b", 1}}},
        {"x 'y", "unmatched ' in: x", {{"x", 1}}},
    };
    for (const auto& k : cases) {
        std::string path = write("cmd.txt", k.content);
        std::string expected = k.error;
        // Only the texts about a file without commands name the path, so the replacement is
        // conditional.
        if (auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, path);
        std::vector<CommandFileWord> words;
        EXPECT_EQ(read_command_file(path, words), expected) << k.content;
        EXPECT_EQ(as_pairs(words), k.made) << k.content;
    }
    std::vector<CommandFileWord> words;
    std::string missing = (dir / "missing.txt").string();
    EXPECT_EQ(read_command_file(missing, words), "can't open file " + missing);
    // What is no file is named by its kind (and a FIFO is not waited for).
    EXPECT_EQ(read_command_file(dir.string(), words), dir.string() + " is a directory, not a file to read");
    // This device never reaches an end of file, so it has to be refused by its kind before any
    // reading.
    EXPECT_EQ(read_command_file("/dev/zero", words), "/dev/zero is a device, not a file to read");
    std::string fifo = (dir / "fifo").string();
    // Nobody opens the other end, so a reader that opened the FIFO in blocking mode would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(read_command_file(fifo, words), fifo + " is a FIFO, not a file to read");
}

TEST_F(CommandFileTest, LineBound) {
    const std::string a37(10237, 'a'), a38(10238, 'a');
    struct Case {
        std::string content;
        std::optional<std::string> error;  // "%s" stands for the path
    };
    const Case cases[] = {
        {a37 + "\n", std::nullopt},
        {a37 + "\r\n", std::nullopt},
        {a38, std::nullopt},  // the last line has no line end
        {a38 + "\n", "line 1 too long in file %s"},
        {"ok\n" + a38 + "\n'unmatched\n", "line 2 too long in file %s"},
    };
    for (const auto& k : cases) {
        std::string path = write("long.txt", k.content);
        std::vector<CommandFileWord> words;
        auto error = read_command_file(path, words);
        if (!k.error) {
            EXPECT_EQ(error, std::nullopt) << k.content.size();
            ASSERT_EQ(words.size(), 1u);
            // The word must be as long as its line without the line end: 10237 for the first two
            // rows, 10238 for the third.
            EXPECT_EQ(words[0].text.size(), k.content.find_first_of("\r\n") == std::string::npos
                                                ? k.content.size()
                                                : k.content.find_first_of("\r\n"));
        } else {
            std::string expected = *k.error;
            expected.replace(expected.find("%s"), 2, path);
            EXPECT_EQ(error, expected);
        }
    }
}

TEST_F(CommandFileTest, BackslashPathOpens) {
    write("w.txt", "word\n");
    std::vector<CommandFileWord> words;
    // No file has this name with the backslash in it, so the open succeeds only when the backslash
    // is taken as a separator.
    std::string path = dir.string() + "\\w.txt";
    EXPECT_EQ(read_command_file(path, words), std::nullopt);
    EXPECT_EQ(as_pairs(words), (Words{{"word", 1}}));
}

TEST(PathVariable, SplitsAtSemicolonsAndDropsOneTrailingBackslash) {
    struct Case {
        const char* value;
        std::vector<std::string> entries;
    };
    // Empty entries at the start or in the middle are kept, but a semicolon at the very end adds
    // none. Of two trailing backslashes one stays, and a trailing slash is left alone.
    const Case cases[] = {
        {"a;;b\\", {"a", "", "b"}},
        {"a/;b\\\\;", {"a/", "b\\"}},
        {";x", {"", "x"}},
    };
    for (const auto& k : cases) {
        ::setenv("VT_TEST_PATH", k.value, 1);
        OptionList list(8);
        // An entry given earlier must stay first: the variable's entries are added behind it.
        list.add({"before", 0});
        read_path_variable(list, "VT_TEST_PATH");
        std::vector<std::string> expected{"before"};
        expected.insert(expected.end(), k.entries.begin(), k.entries.end());
        EXPECT_EQ(list.texts(), expected) << k.value;
    }
    ::unsetenv("VT_TEST_PATH");
    OptionList list(8);
    read_path_variable(list, "VT_TEST_PATH");
    EXPECT_EQ(list.count(), 0);
}

TEST(PathVariableDeathTest, FullListEndsTheProgram) {
    ::setenv("VT_TEST_PATH", "a;b;c", 1);
    // The statement runs in a child process that inherits the variable set above. Two entries fill
    // the list, and the third ends the program.
    EXPECT_EXIT(
        {
            OptionList list(2);
            read_path_variable(list, "VT_TEST_PATH");
        },
        ::testing::ExitedWithCode(1), "^too many pathnames\n$");
}

using DirectoryListTest = TempDirTest;

TEST_F(DirectoryListTest, DirectoriesFilesAndMissingEntries) {
    fs::create_directories(dir / "d1");
    fs::create_directories(dir / "d2" / "deep");
    const std::string d = dir.string();
    write("dirs.txt", "x 'y z'  # listed, not checked\nw\n");

    OptionList paths(128);
    // A directory is taken itself, a missing path adds nothing, and a file is replaced by the
    // words it holds, at its place in the order.
    for (std::string p : {d + "/d1/", d + "/missing", d + "/dirs.txt", d + "\\d2\\deep\\", d})
        paths.add({p, 0});
    OptionList dirs = build_directory_list(paths, 2);
    EXPECT_EQ(dirs.texts(), (std::vector<std::string>{d + "/d1", "x", "y z", "w", d + "/d2/deep", d}));
    // Six entries result: the third makes the list grow to 4, the fifth to 8.
    EXPECT_EQ(dirs.capacity, 8);  // 2 doubled twice
    // one trailing separator of each path is removed in place
    EXPECT_EQ(paths.texts()[0], d + "/d1");
    // Only the separator at the end goes from the given path; its other backslashes stay, although
    // the entry in dirs reads d2/deep.
    EXPECT_EQ(paths.texts()[3], d + "\\d2\\deep");
}

// A name with a backslash is taken as given when that name exists, else
// with the backslashes as separators; so are directory files and the
// names they list.
TEST_F(DirectoryListTest, BackslashesArePartOfNamesThatExist) {
    const std::string d = dir.string();
    fs::create_directories(dir / "odd\\dir");
    fs::create_directories(dir / "a" / "b");
    fs::create_directories(dir / "in\\list");
    write("dirs\\file", d + "/in\\list\n" + d + "\\a\\b\n");
    OptionList paths(8);
    for (std::string p : {d + "/odd\\dir", d + "\\a\\b\\", d + "/dirs\\file", d + "/no\\such"}) paths.add({p, 0});
    OptionList dirs = build_directory_list(paths, 8);
    // The path that exists in neither form adds nothing. d/a/b appears twice, once given directly
    // and once from the file, so duplicates are kept.
    EXPECT_EQ(dirs.texts(), (std::vector<std::string>{d + "/odd\\dir", d + "/a/b", d + "/in\\list", d + "/a/b"}));
}

TEST_F(DirectoryListTest, UnreadableDirectoryFilesLeaveTheListAlone) {
    fs::create_directories(dir / "d1");
    const std::string d = dir.string();
    OptionList dirs(4);
    dirs.add({d + "/d1", 0});

    read_directory_file(dirs, write("empty.txt", "# nothing\n"));
    read_directory_file(dirs, d + "/none.txt");
    EXPECT_EQ(dirs.texts(), (std::vector<std::string>{d + "/d1"}));

    // a failure other than those two is reported on the standard output
    std::string bad = write("bad.txt", "a 'b\n");
    ::testing::internal::CaptureStdout();
    read_directory_file(dirs, bad);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "unmatched ' in: a\n");
    // The word a stands before the unmatched quote, yet it does not reach the list: a file that
    // fails adds nothing.
    EXPECT_EQ(dirs.texts(), (std::vector<std::string>{d + "/d1"}));
}

TEST(PathList, GrowKeepsOrderInTheUpperHalf) {
    OptionList list(2);
    list.add({"a", 0});
    list.add({"b", 0});
    // Before growing, a is in slot 2 and b in slot 1. Both move up by the old capacity, to slots 4
    // and 3, so slots 2 and 1 are free for the next values and the order holds.
    OptionList bigger = grow_path_list(list);
    EXPECT_EQ(bigger.capacity, 4);
    EXPECT_EQ(bigger.free_slots, 2);
    EXPECT_EQ(bigger.slots[4].text, "a");
    EXPECT_EQ(bigger.slots[3].text, "b");
}

TEST(PathHelpers, Separators) {
    EXPECT_TRUE(is_path_separator('/'));
    EXPECT_TRUE(is_path_separator('\\'));
    EXPECT_FALSE(is_path_separator(':'));
    // Whichever kind of separator comes last wins. Position 0 is a real result, so a caller must
    // test for npos, not for zero.
    const std::pair<const char*, size_t> cases[] = {
        {"a/b\\c", 3}, {"a\\b/c", 3}, {"abc", std::string::npos}, {"/", 0}, {"", std::string::npos},
    };
    for (const auto& [path, at] : cases) EXPECT_EQ(find_last_separator(path), at) << path;
    EXPECT_EQ(native_path("a\\b/c\\"), "a/b/c/");
}

// Changes the current directory for one test and restores it.
class CurrentDirTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        saved = fs::current_path();
        // Two levels, so that a ".." in a test still ends inside the scratch directory.
        fs::create_directories(dir / "work" / "src");
        fs::current_path(dir / "work" / "src");
    }
    void TearDown() override {
        // Must come before the base TearDown, which deletes the tree the process is standing in.
        fs::current_path(saved);
        TempDirTest::TearDown();
    }
    fs::path saved;
};

TEST_F(CurrentDirTest, MakeAbsolutePath) {
    // Taken from the current directory and not from dir, because the system reports it with
    // symbolic links resolved and the temporary path may contain one.
    const std::string work = fs::current_path().parent_path().string();
    const std::string src = work + "/src";
    // Leading "." and ".." components are folded with either separator: for "./.././x.c" the dots
    // vanish and ".." removes src, leaving work/x.c. A name such as .hidden is an ordinary
    // component and stops the folding.
    const std::pair<std::string, std::string> cases[] = {
        {"x.c", src + "/x.c"},
        {"./x.c", src + "/x.c"},
        {".\\x.c", src + "/x.c"},
        {"../inc/x.h", work + "/inc/x.h"},
        {"..\\inc\\x.h", work + "/inc\\x.h"},  // the rest keeps its own separators
        {"./.././x.c", work + "/x.c"},
        {"a/../x.c", src + "/a/../x.c"},       // folding ends at the first other component
        {".hidden\\x.c", src + "/.hidden\\x.c"},
        {"/abs/x.c", "/abs/x.c"},
        {"\\abs\\x.c", "\\abs\\x.c"},
        // drive forms: absolute ones come back unchanged, and a drive has no
        // current directory here, so a drive-relative one does too
        {"D:\\x.c", "D:\\x.c"},
        {"d:/x.c", "d:/x.c"},
        {"C:x.c", "C:x.c"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(make_absolute_path(path), expected) << path;
}

TEST_F(CurrentDirTest, MakeAbsolutePathAtTheRoot) {
    fs::current_path("/");
    // The root already ends in a separator, so no second one may be put in.
    EXPECT_EQ(make_absolute_path("x.c"), "/x.c");
    // One ".." is absorbed at the root; with two, the path comes back as given.
    EXPECT_EQ(make_absolute_path("../x.c"), "/x.c");
    EXPECT_EQ(make_absolute_path("../../x.c"), "../../x.c");  // nothing left to remove
}

}  // namespace
