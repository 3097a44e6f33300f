// The shared option parser: values, joined options, lists, the word-list
// mode, usage, version and the fatal messages, wildcard expansion.
#include "tools/common/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The variables of a small program's option table.
struct Vars {
    std::optional<std::string> o, e;
    // The number and character variables start at -1 so that a stored 0, as from a bare "-w" or
    // "-c", can be told from an option that never appeared. The flags start at 0 because a match
    // stores 1.
    long w = -1, m = -1, x = 0, l = 0, c = -1, an = 0;
    OptionList i{128};
};

// The entries point into `v`, so it must outlive the table. Up to the blanks stands the option
// with its marks: "*" takes text, "#" a number, "?" one character, ">" may repeat. A leading "+"
// replaces the "-" on the command line, and a leading "<" keeps the entry out of the usage text.
std::vector<OptionEntry> make_table(Vars& v) {
    return {
        {"o*   output file name", &v.o},
        {"w#   enable warnings", &v.w},
        {"m#   model configuration", &v.m},
        {"x    cross reference", &v.x},
        {"l    listing", &v.l},
        {"i*>  include path", &v.i},
        {"c?   character", &v.c},
        {"+e*  error file name", &v.e},
        {"<an  enable analyser output", &v.an},
    };
}

// Runs the parser on "prog" followed by `words`; returns the operands.
std::vector<std::string> parse(Vars& v, std::vector<std::string> words,
                               const char* operand_word = "file") {
    // These globals appear in the messages and other tests change them, so they are set again
    // before each parse.
    program_name = "prog";
    tool_version = "V1.2.3";
    tool_build_date = "1 Jan 2000";
    std::vector<std::string> args{"prog"};
    args.insert(args.end(), words.begin(), words.end());
    auto table = make_table(v);
    // The parser rewrites `args` in place: the program name and the options it has taken are gone
    // afterwards, and what is left is the operands.
    parse_options(args, "Test Tool", operand_word, table);
    return args;
}

struct ParseCase {
    std::vector<std::string> words;
    std::optional<std::string> o;
    long w, m, x, l, c;
    std::vector<std::string> operands;
};

TEST(ParseOptions, ValuesAndOperands) {
    const std::optional<std::string> none;
    // A numeric or text option takes the rest of its word, or the next word if nothing is left. In
    // "-xw5" the flag x leaves "w5", and w then reads 5. In "-cax" c takes just the a, so x is
    // still matched as a flag. "-m09" gives 0 * 8 + 9 = 9.
    const ParseCase cases[] = {
        // separate and joined values, a "*" option at the end gets an empty text
        {{"-o", "out.p", "f.c"}, "out.p", -1, -1, 0, 0, -1, {"f.c"}},
        {{"-oout.p", "f.c"}, "out.p", -1, -1, 0, 0, -1, {"f.c"}},
        {{"-o"}, "", -1, -1, 0, 0, -1, {}},
        // numbers in every radix; a decimal digit counts in octal
        {{"-w", "3"}, none, 3, -1, 0, 0, -1, {}},
        {{"-m0x10"}, none, -1, 16, 0, 0, -1, {}},
        {{"-m010"}, none, -1, 8, 0, 0, -1, {}},
        {{"-m09"}, none, -1, 9, 0, 0, -1, {}},
        {{"-w"}, none, 0, -1, 0, 0, -1, {}},
        {{"-w-2", "a.c"}, none, -2, -1, 0, 0, -1, {"a.c"}},
        // joined options; a later occurrence overwrites
        {{"-xl"}, none, -1, -1, 1, 1, -1, {}},
        {{"-xw5"}, none, 5, -1, 1, 0, -1, {}},
        {{"-w1", "-w2"}, none, 2, -1, 0, 0, -1, {}},
        // "?" takes one character, 0 at the end of the argument
        {{"-cax"}, none, -1, -1, 1, 0, 'a', {}},
        {{"-c"}, none, -1, -1, 0, 0, 0, {}},
        // "--" ends the options, "-" alone is an operand, the first operand stops parsing
        {{"--", "-x"}, none, -1, -1, 0, 0, -1, {"-x"}},
        {{"-", "-x"}, none, -1, -1, 0, 0, -1, {"-", "-x"}},
        {{"a.c", "-x"}, none, -1, -1, 0, 0, -1, {"a.c", "-x"}},
        {{"-x", "--"}, none, -1, -1, 1, 0, -1, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(k.words));
        // Fresh variables for each case, or a value from the case before would hide an option that
        // was not stored.
        Vars v;
        auto operands = parse(v, k.words);
        EXPECT_EQ(v.o, k.o);
        EXPECT_EQ(v.w, k.w);
        EXPECT_EQ(v.m, k.m);
        EXPECT_EQ(v.x, k.x);
        EXPECT_EQ(v.l, k.l);
        EXPECT_EQ(v.c, k.c);
        EXPECT_EQ(operands, k.operands);
    }
}

TEST(ParseOptions, PlusAndHiddenOptionsMatchLikeOthers) {
    Vars v;
    EXPECT_TRUE(parse(v, {"+eerr.txt", "-an"}).empty());
    EXPECT_EQ(v.e, "err.txt");
    EXPECT_EQ(v.an, 1);
}

TEST(ParseOptions, RepeatableOptionFillsFromTheTopSlot) {
    Vars v;
    parse(v, {"-i", "a", "-ib"});
    // Slots are filled downwards from index 128, so two entries leave 128 - 2 = 126 free. The
    // texts still come back in command line order.
    EXPECT_EQ(v.i.free_slots, 126);
    EXPECT_EQ(v.i.slots[128].text, "a");
    EXPECT_EQ(v.i.slots[127].text, "b");
    EXPECT_EQ(v.i.texts(), (std::vector<std::string>{"a", "b"}));
}

TEST(ParseOptions, RepeatableNumbersAndFlags) {
    OptionList numbers(4), flags(4);
    std::vector<OptionEntry> table{{"n#>", &numbers}, {"f>", &flags}};
    // "-n7" and "-n 0x10" store 7 and 16 as two entries. "-ff" is the same flag joined to itself,
    // which adds two entries with the number 1.
    std::vector<std::string> args{"p", "-n7", "-n", "0x10", "-ff"};
    parse_options(args, "", "file", table);
    // Must stop the test on failure, since the next lines index the first two entries.
    ASSERT_EQ(numbers.count(), 2);
    EXPECT_EQ(numbers.in_order()[0]->number, 7);
    EXPECT_EQ(numbers.in_order()[1]->number, 16);
    EXPECT_EQ(flags.count(), 2);
    EXPECT_EQ(flags.in_order()[0]->number, 1);
}

TEST(ParseOptions, DoubleNumberMarkReadsOneNumber) {
    long bp = 0, bs = 0;
    std::vector<OptionEntry> table{{"bp##   bank start address", &bp}, {"bs#    bank shift", &bs}};
    std::vector<std::string> args{"p", "-bp", "0x8000", "-bs14", "f.h12"};
    parse_options(args, "", "file", table);
    EXPECT_EQ(bp, 0x8000);
    EXPECT_EQ(bs, 14);
    EXPECT_EQ(args, std::vector<std::string>{"f.h12"});
}

TEST(ParseOptions, TableOrderDecidesBetweenPrefixes) {
    long bc = 0, b = 0, c = 0;
    // The check on bc is the telling one: if "-bc" were read as b followed by c, bc would stay 0.
    // b and c get their 1 from "-cb", where no longer entry fits and the two flags are taken one
    // after the other.
    std::vector<OptionEntry> table{{"bc", &bc}, {"b", &b}, {"c", &c}};
    std::vector<std::string> args{"p", "-bc", "-cb"};
    parse_options(args, "", "file", table);
    EXPECT_EQ(bc, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
}

// A null operand word selects this mode. A word that fails is left whole for the caller together
// with all that follows, even if its first letters were already stored: "-xz" sets x to 1 and
// still comes back as "-xz".
TEST(ParseOptions, WordListModeStopsSilentlyAtAnUnknownWord) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> rest;
        long x, l;
    };
    const Case cases[] = {
        {{"-x", "-zz", "-l"}, {"-zz", "-l"}, 1, 0},
        {{"-xz", "-l"}, {"-xz", "-l"}, 1, 0},   // x is taken before z fails
        {{"-x", "name", "-l"}, {"name", "-l"}, 1, 0},
        {{"-x", "-l"}, {}, 1, 1},
        {{}, {}, 0, 0},                          // no usage in this mode
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(k.words));
        Vars v;
        EXPECT_EQ(parse(v, k.words, nullptr), k.rest);
        EXPECT_EQ(v.x, k.x);
        EXPECT_EQ(v.l, k.l);
    }
}

// Having no operands is accepted once an option was given; an entirely empty command line prints
// the usage instead.
TEST(ParseOptions, OnlyOptionsReturnsWithNoOperands) {
    Vars v;
    EXPECT_TRUE(parse(v, {"-x"}).empty());
}

// Fatal paths: the message on the standard error output and status 1.
struct FatalCase {
    std::vector<std::string> words;
    const char* message;  // a regular expression the output must contain
};

TEST(ParseOptionsDeathTest, FatalMessagesEndWithStatus1) {
    // A bad number is quoted up to and including its first wrong character, so "12ab" is reported
    // as "12a". An unknown option is quoted from the point where matching failed, with its prefix
    // put back: "-xq" gives "-q" because x was already taken. The version request also ends with
    // status 1.
    const FatalCase cases[] = {
        {{"-w3x"}, "^invalid number: 3x\n$"},
        {{"-m", "12ab"}, "^invalid number: 12a\n$"},
        {{"-xq"}, "^prog: unknown option -q\n$"},
        {{"-zzz"}, "^prog: unknown option -zzz\n$"},
        {{"+help"}, "^prog: unknown option \\+help\n$"},
        {{"+x"}, "^prog: unknown option \\+x\n$"},
        {{"-vers"}, "^VARNEL Software Test Tool V1.2.3 - 1 Jan 2000 - Win32\n$"},
        {{"-version", "-x"}, "^VARNEL Software Test Tool V1.2.3 - 1 Jan 2000 - Win32\n$"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(k.words));
        // The statement runs in a child process, so the exit does not end the test program. The
        // "^" and "$" in the patterns also prove that nothing else was printed.
        EXPECT_EXIT(
            {
                Vars v;
                parse(v, k.words);
            },
            ::testing::ExitedWithCode(1), k.message);
    }
}

// Words read from a file: the same failures end the parse instead of the
// program, with the message and the words after the failing one left.
TEST(ParseOptionWords, FailuresAreReturned) {
    // `left` shows how far the parse got. The failing word is consumed, and so is the value word
    // of a separate option: after "-m 12ab" just "b.c" remains. An empty `error` stands for
    // success.
    struct Case {
        std::vector<std::string> words;
        const char* operand_word;
        const char* error;
        std::vector<std::string> left;
    } cases[] = {
        {{"-w3x", "-l", "a.c"}, "file", "invalid number: 3x", {"-l", "a.c"}},
        {{"-x", "-m", "12ab", "b.c"}, "file", "invalid number: 12a", {"b.c"}},
        {{"-xq", "a.c"}, "file", "prog: unknown option -q", {"a.c"}},
        {{"-x", "-w2", "word"}, nullptr, "", {"word"}},  // word-list mode: no failure
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(k.words));
        Vars v;
        program_name = "prog";
        std::vector<std::string> args{"prog"};
        args.insert(args.end(), k.words.begin(), k.words.end());
        auto table = make_table(v);
        std::string error;
        // The right-hand side is true for an empty expected message, so the result must be true
        // exactly when no error is expected.
        EXPECT_EQ(parse_option_words(args, "Test Tool", k.operand_word, table, error), *k.error == 0);
        EXPECT_EQ(error, k.error);
        EXPECT_EQ(args, k.left);
    }
    // One slot: "-ia" fills it, "-ib" fails and is consumed, "-ic" stays. A full list is a failure
    // even with a null operand word, unlike an unknown word.
    OptionList list(1);
    std::vector<OptionEntry> table{{"i*>", &list}};
    std::vector<std::string> args{"p", "-ia", "-ib", "-ic"};
    std::string error;
    EXPECT_FALSE(parse_option_words(args, "", nullptr, table, error));
    EXPECT_EQ(error, "argument list overflow");
    EXPECT_EQ(args, std::vector<std::string>{"-ic"});
}

// The hidden "an" entry must be missing from the lines, and the "+e" line carries its own prefix
// instead of "-". "-helpme" shows that words beginning with "-help" are accepted too.
TEST(ParseOptionsDeathTest, UsageListsVisibleOptions) {
    const char* usage =
        "^VARNEL Software Test Tool V1.2.3\n"
        "usage: prog \\[options\\] file\n"
        "    -o\\*   output file name\n"
        "    -w#   enable warnings\n"
        "    -m#   model configuration\n"
        "    -x    cross reference\n"
        "    -l    listing\n"
        "    -i\\*>  include path\n"
        "    -c\\?   character\n"
        "    \\+e\\*  error file name\n$";
    const std::vector<std::string> calls[] = {{"-help"}, {"-helpme"}, {"-x", "-help", "a.c"}, {}};
    for (const auto& words : calls) {
        SCOPED_TRACE(::testing::PrintToString(words));
        EXPECT_EXIT(
            {
                Vars v;
                parse(v, words);
            },
            ::testing::ExitedWithCode(1), usage);
    }
}

// The ".*" has to run across the option lines in between, so the pattern relies on a dot that
// matches a newline. The "^" directly before the first option excludes the banner and the "usage:"
// line.
TEST(ParseOptionsDeathTest, WordListUsageHasOnlyTheOptionLines) {
    EXPECT_EXIT(
        {
            Vars v;
            parse(v, {"-help"}, nullptr);
        },
        ::testing::ExitedWithCode(1), "^    -o\\*   output file name\n.*error file name\n$");
}

// A function of its own because the commas in the braced word list would otherwise split the
// arguments of the EXPECT_EXIT macro.
void parse_into_short_list() {
    OptionList list(1);
    std::vector<OptionEntry> table;
    table.push_back({"i*>", &list});
    std::vector<std::string> args{"p", "-ia", "-ib"};
    parse_options(args, "", "file", table);
}

TEST(ParseOptionsDeathTest, FullListOverflows) {
    EXPECT_EXIT(parse_into_short_list(), ::testing::ExitedWithCode(1), "^argument list overflow\n$");
}

TEST(ParseOptionsDeathTest, TooManyFilesMessage) {
    program_name = "prog";
    EXPECT_EXIT(fail_too_many_files(), ::testing::ExitedWithCode(1),
                "^prog: too many expanded filenames\n$");
}

// The name starts after the last slash or backslash, whichever comes later, ends before the first
// dot, is lower-cased and is cut to 8 characters: "VeryLongProgramName" becomes "verylong",
// "x.y.z" becomes "x".
TEST(ProgramIdentity, NameIsTheLowerCasedBaseName) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\KIT\\BIN\\VPM12.EXE", "vpm12"},
        {"/usr/local/bin/vtm12", "vtm12"},
        {"dir/sub\\x.y.z", "x"},
        {"a\\b/c", "c"},
        {"vbind", "vbind"},
        {"/opt/VeryLongProgramName", "verylong"},
    };
    for (const auto& [path, name] : cases) {
        set_program_name(path);
        EXPECT_EQ(program_name, name) << path;
    }
}

TEST(ProgramIdentity, FirstParseTakesTheNameFromTheProgramPath) {
    // With the name empty, the parse has to derive it from the first word.
    program_name.clear();
    long x = 0;
    std::vector<OptionEntry> table{{"x", &x}};
    std::vector<std::string> args{"/bin/VGM12.exe", "-x"};
    parse_options(args, "", "file", table);
    EXPECT_EQ(program_name, "vgm12");
}

TEST(ProgramIdentity, Banner) {
    struct Case {
        const char* title;
        const char* version;
        const char* expected;
    };
    // One blank separates the parts, whether the title brings its own or is empty, and an empty
    // version leaves no trailing blank.
    const Case cases[] = {
        {"68HC12 C Parser", "V4.11.1", "VARNEL Software 68HC12 C Parser V4.11.1"},
        {" Leading", "V1", "VARNEL Software Leading V1"},
        {"", "V1", "VARNEL Software V1"},
        {"Title", "", "VARNEL Software Title"},
    };
    for (const auto& k : cases) {
        tool_version = k.version;
        ::testing::internal::CaptureStderr();
        print_banner(k.title);
        // The comparison is exact, so the banner itself must not end with a newline.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), k.expected);
    }
}

class WildcardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("vtwild" + std::to_string(::getpid()));
        // Creates the parent directory as well, so it must come before the files. The subdirectory
        // is named like a source file to show that directories match patterns too.
        fs::create_directories(dir / "Sub.c");
        for (const char* name : {"b.c", "B.c", "a.c", "c.h", "ab.c"}) std::ofstream(dir / name);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Matches replace their pattern in place, sorted by character code: capitals come first, and "a.c"
// precedes "ab.c" because "." sorts before "b". Expecting both "B.c" and "b.c" needs a
// case-sensitive file system.
TEST_F(WildcardTest, MatchesKeepTheirCaseAndComeSorted) {
    const std::string d = dir.string();
    std::vector<std::string> operands{"first.c", d + "/*.c", d + "/?.h", "last.c"};
    expand_wildcards(operands);
    EXPECT_EQ(operands, (std::vector<std::string>{"first.c", d + "/B.c", d + "/Sub.c",
                                                  d + "/a.c", d + "/ab.c", d + "/b.c",
                                                  d + "/c.h", "last.c"}));
}

TEST_F(WildcardTest, BackslashDirectoryPartIsKept) {
    const std::string d = dir.string();
    // "?" stands for exactly one character, so "a?.c" finds "ab.c" but not "a.c".
    std::vector<std::string> operands{d + "\\a?.c"};
    expand_wildcards(operands);
    EXPECT_EQ(operands, (std::vector<std::string>{d + "\\ab.c"}));
}

TEST_F(WildcardTest, NoMatchDropsTheOperand) {
    const std::string d = dir.string();
    // "x.c" does not exist in the directory but has no wildcard, so it is passed through
    // unchecked.
    std::vector<std::string> operands{d + "/*.zz", "x.c"};
    expand_wildcards(operands);
    EXPECT_EQ(operands, (std::vector<std::string>{"x.c"}));

    // the only operand matched nothing and no option was given: usage
    EXPECT_EXIT(
        {
            Vars v;
            parse(v, {d + "/*.zz"});
        },
        ::testing::ExitedWithCode(1), "usage: prog \\[options\\] file");
}

}  // namespace
