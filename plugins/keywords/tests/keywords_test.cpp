// The keyword list: its texts byte for byte, its tables against the rows
// the assembler's help files are indexed by, the look-ups, and where their
// help requests go.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "plugins/keywords/help_sink.h"
#include "plugins/keywords/keyword_tables.h"
#include "plugins/keywords/mnemlist.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/spawn.h"

namespace {

using namespace mnemlist;

// Splits on each single blank and keeps what lies between two of them, so n blanks give n + 1
// words and an empty text gives one empty word. "tstb  wai" comes out as "tstb", "" and "wai",
// which lets the text test see a doubled blank.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t at = 0;
    for (;;) {
        size_t blank = text.find(' ', at);
        words.push_back(text.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
        if (blank == std::string::npos)
            return words;
        at = blank + 1;
    }
}

TEST(KeywordTexts, AreTheTablesNamesAsTheHostsKnowThem)
{
    const std::string directives = getDirectives();
    const std::string mnemonics = getMnemonics();
    // EXPECT rather than ASSERT lets the word lists below be compared as well, so a wrong size
    // comes with the words that caused it.
    EXPECT_EQ(directives.size(), 492u);
    EXPECT_EQ(mnemonics.size(), 887u);

    std::vector<std::string> names;
    for (int i = 0; i < kDirectiveCount; ++i)
        names.push_back(kDirectives[i].name);
    EXPECT_EQ(Words(directives), names);

    // The mnemonic text: the table without abx and aby, lbsr after lbrn,
    // an empty word between tstb and wai.
    std::vector<std::string> expected;
    for (int i = 0; i < kMnemonicCount; ++i) {
        std::string name = kMnemonics[i].name;
        if (name == "abx" || name == "aby")
            continue;
        // The extra words go in right after their neighbour has been pushed, as the order counts
        // in the comparison. The empty word between "tstb" and "wai" stands for the two blanks
        // looked for at the end.
        expected.push_back(name);
        if (name == "lbrn")
            expected.push_back("lbsr");
        if (name == "tstb")
            expected.push_back("");
    }
    EXPECT_EQ(Words(mnemonics), expected);
    EXPECT_NE(mnemonics.find("tstb  wai"), std::string::npos);
}

TEST(KeywordTables, HaveTheirCountsOrderAndRows)
{
    // The row just past each count has a null name: the walk for a word that meets no later
    // letter, such as "zeta" in the look-up test, ends there.
    EXPECT_EQ(kDirectives[kDirectiveCount].name, nullptr);
    EXPECT_EQ(kMnemonics[kMnemonicCount].name, nullptr);
    std::set<std::string> seen;
    for (int i = 0; i < kDirectiveCount; ++i) {
        ASSERT_NE(kDirectives[i].name, nullptr) << i;
        EXPECT_TRUE(seen.insert(kDirectives[i].name).second) << kDirectives[i].name;
        if (i > 0) {  // grouped by first letter: the look-up stops on it
            // Only first letters are compared, as the order within a letter is free: "xrefb" in
            // row 84 stands before "xref.w" in row 89, although '.' sorts below 'b'.
            EXPECT_LE(kDirectives[i - 1].name[0], kDirectives[i].name[0]) << kDirectives[i].name;
        }
    }
    // Mnemonics are held to a stricter order than directives: each name must sort after the one
    // before it, which rules out duplicates too, so no set is needed.
    for (int i = 1; i < kMnemonicCount; ++i)
        EXPECT_LT(std::strcmp(kMnemonics[i - 1].name, kMnemonics[i].name), 0) << kMnemonics[i].name;

    struct DirectiveRow {
        int index;
        const char* name;
        uint32_t help, popup;
        const char* description;
    };
    // Samples from start to end, with the two contexts kept apart: "endm" has help 14 but pop-up
    // 50. A row inserted or dropped shifts the indexes after it and shows up here.
    const DirectiveRow directive_rows[] = {
        {0, "align", 1, 1, "Align next instruction"},
        {2, "bropt", 0, 0, " "},
        {14, "ds", 43, 8, "Allocate space"},
        {19, "elsec", 10, 10, "Conditionnal assembly directive"},
        {23, "endm", 14, 50, "End MACRO definition"},
        {24, "endr", 0, 0, "End Repeat"},
        {28, "fcb", 0, 0, ""},
        {32, "if", 44, 19, "Conditionnal assembly"},
        {38, "ifle", 45, 25, "Conditionnal assembly"},
        {73, "spc", 47, 51, "Insert blank lines"},
        {84, "xrefb", 52, 48, "Declare a variable as defined elsewhere"},
        {89, "xref.w", 52, 48, "Declare a variable as defined elsewhere"},
    };
    for (const DirectiveRow& row : directive_rows) {
        const DirectiveEntry& entry = kDirectives[row.index];
        EXPECT_STREQ(entry.name, row.name);
        EXPECT_EQ(entry.help_context, row.help) << row.name;
        EXPECT_EQ(entry.popup_context, row.popup) << row.name;
        EXPECT_STREQ(entry.description, row.description) << row.name;
    }

    struct MnemonicRow {
        int index;
        const char* name;
        uint32_t help;
    };
    const MnemonicRow mnemonic_rows[] = {
        {0, "aba", 1}, {13, "aslb", 15}, {46, "clr", 50}, {136, "negb", 154}, {137, "nop", 144},
        {172, "sts", 14}, {173, "stx", 184}, {189, "wav", 207},
    };
    for (const MnemonicRow& row : mnemonic_rows) {
        EXPECT_STREQ(kMnemonics[row.index].name, row.name);
        EXPECT_EQ(kMnemonics[row.index].help_context, row.help) << row.name;
    }
}

TEST(KeywordLookup, RecognisesExactWordsOnly)
{
    struct Case {
        const char* word;
        int32_t directive, mnemonic;
    };
    const Case cases[] = {
        {"dc.b", 4, 0},
        {"align", 5, 0},
        {"xref.w", 6, 0},        // the last row
        {"ifndef", 6, 0},
        {"ALIGN", 0, 0},         // case-sensitive; "A" ends the walk at once
        {"Ldaa", 0, 0},
        {"zeta", 0, 0},          // after "x": walks to the end row
        {"dc.", 0, 0},
        {"dc.bb", 0, 0},
        {"", 0, 0},
        {"\xe9quate", 0, 0},     // a byte above 0x7F compares below "a"
        {"abx", 0, 3},           // known to the look-up, not in the text
        {"lbsr", 0, 0},          // in the text, not known to the look-up
        {"wav", 0, 3},
        {"sts", 0, 3},
        {"ldaa", 0, 4},
        {"LDAA", 0, 0},
        {"page", 4, 0},
        {"mem", 0, 3},
    };
    // Every word goes through both look-ups, so a directive is also shown to be no mnemonic and
    // the other way round. With help at 0 and no owner only the returned length is in play; the
    // word is printed on a failure.
    for (const Case& c : cases) {
        EXPECT_EQ(isADirective(c.word, nullptr, 0, nullptr), c.directive) << c.word;
        EXPECT_EQ(isMnemonic(c.word, nullptr, 0), c.mnemonic) << c.word;
    }
    EXPECT_EQ(isADirective(nullptr, nullptr, 1, nullptr), 0);
    EXPECT_EQ(isMnemonic(nullptr, nullptr, 1), 0);
}

struct HelpCall {
    std::string file;
    HelpCommand command;
    uint32_t context;
    void* owner;
    std::string directory;  // current while the help was shown
    bool operator==(const HelpCall&) const = default;
};

// Takes the place of the display: a test sets `control` to play the Ctrl key and reads `calls`,
// which keeps the requests in the order they came.
struct RecordingSink : HelpSink {
    bool control = false;
    std::vector<HelpCall> calls;
    bool ControlDown() override { return control; }
    void ShowHelp(void* owner, const std::string& file, HelpCommand command, uint32_t context) override
    {
        // The current directory is read inside the call, the one moment when a switch made just
        // for the pop-up can be seen; the directive test checks afterwards that it has been
        // undone.
        calls.push_back({file, command, context, owner, std::filesystem::current_path().string()});
    }
};

class KeywordHelp : public ::testing::Test {
protected:
    void SetUp() override { SetHelpSink(&sink); }
    void TearDown() override
    {
        // The sink is a member of the fixture, so its address must be withdrawn before the fixture
        // goes. The directory is put back even when a test failed half-way, so the next one starts
        // where this one did.
        SetHelpSink(nullptr);
        std::filesystem::current_path(start);
    }
    RecordingSink sink;
    test_support::ScratchDir dir{"mnemlist-help"};
    std::filesystem::path start = std::filesystem::current_path();
    int owner = 0;
};

TEST_F(KeywordHelp, DirectivesOpenTheirHelpOrTheirPopupFromTheGivenDirectory)
{
    const std::string here = start.string();
    const std::string popups = dir.path().string();

    // Ctrl down: the help page, the directory left alone.
    sink.control = true;
    EXPECT_EQ(isADirective("ds.w", &owner, 1, popups.c_str()), 4);
    // Ctrl up: the pop-up, shown from the given directory.
    sink.control = false;
    // Ctrl picks the row's help context and the main help file, its absence the pop-up context and
    // the pop-up file: "endm" holds 14 and 50, and 50 is what arrives here.
    EXPECT_EQ(isADirective("endm", &owner, 1, popups.c_str()), 4);
    EXPECT_EQ(std::filesystem::current_path().string(), here);
    // A directory that cannot be entered: the pop-up from where we are.
    EXPECT_EQ(isADirective("org", &owner, 1, "/nonexistent/help"), 3);
    const std::vector<HelpCall> expected = {
        {"ASMHELP.HLP", HelpCommand::Context, 43, &owner, here},
        {"ASMPOPUP.HLP", HelpCommand::ContextPopup, 50, &owner, popups},
        {"ASMPOPUP.HLP", HelpCommand::ContextPopup, 38, &owner, here},
    };
    EXPECT_EQ(sink.calls, expected);
    EXPECT_EQ(std::filesystem::current_path().string(), here);
}

TEST_F(KeywordHelp, NothingOpensWithoutTheFlagOrAContext)
{
    const std::string popups = dir.path().string();
    // Both Ctrl states are tried, as each reads another context of the row. The lengths still come
    // back where the word is known, since the result does not depend on help being opened.
    for (bool control : {false, true}) {
        sink.control = control;
        EXPECT_EQ(isADirective("fcb", &owner, 1, popups.c_str()), 3);   // both contexts 0
        EXPECT_EQ(isADirective("dc.b", &owner, 0, popups.c_str()), 4);  // no help asked
        EXPECT_EQ(isADirective("dcx", &owner, 1, popups.c_str()), 0);   // no match
        EXPECT_EQ(isMnemonic("ldab", &owner, 0), 4);
    }
    sink.control = true;
    EXPECT_EQ(isADirective("endr", &owner, 1, popups.c_str()), 4);      // help context 0
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(KeywordHelp, MnemonicsOpenTheirProcessorPage)
{
    EXPECT_EQ(isMnemonic("sts", &owner, 1), 3);
    sink.control = true;  // the Ctrl key plays no part
    EXPECT_EQ(isMnemonic("negb", &owner, 1), 4);
    // "lbsr" is in the mnemonic text but not in the table, so it gives 0 and leaves no third call
    // in the list below.
    EXPECT_EQ(isMnemonic("lbsr", &owner, 1), 0);
    const std::string here = start.string();
    const std::vector<HelpCall> expected = {
        {"CPU12.HLP", HelpCommand::Context, 14, &owner, here},
        {"CPU12.HLP", HelpCommand::Context, 154, &owner, here},
    };
    EXPECT_EQ(sink.calls, expected);
}

TEST(KeywordLibrary, ExportsItsFourNamesAndTheSameTexts)
{
    int status = -1;
    std::istringstream lines(test_support::capture({"nm", "-D", "--defined-only", MNEMLIST_LIBRARY}, &status));
    ASSERT_EQ(status, 0);
    std::set<std::string> defined;
    for (std::string line; std::getline(lines, line);) {
        char type = 0;
        char name[400] = {};
        // A line reads address, type, name: the address is skipped, and 399 leaves room for the
        // terminator in 400 characters. Lines that do not give both fields are passed over.
        if (std::sscanf(line.c_str(), "%*s %c %399s", &type, name) == 2)
            defined.insert(name);
    }
    EXPECT_EQ(defined, (std::set<std::string>{"getDirectives", "getMnemonics", "isADirective", "isMnemonic"}));

    // RTLD_NOW resolves the library's undefined symbols before dlopen returns, so an unresolved
    // one fails here; RTLD_LOCAL keeps its names out of later searches, and the functions are
    // fetched through the handle.
    void* library = ::dlopen(MNEMLIST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto directives = reinterpret_cast<const char* (*)()>(::dlsym(library, "getDirectives"));
    auto mnemonics = reinterpret_cast<const char* (*)()>(::dlsym(library, "getMnemonics"));
    auto is_directive = reinterpret_cast<int32_t (*)(const char*, void*, int32_t, const char*)>(
        ::dlsym(library, "isADirective"));
    ASSERT_TRUE(directives && mnemonics && is_directive);
    EXPECT_STREQ(directives(), getDirectives());
    EXPECT_STREQ(mnemonics(), getMnemonics());
    ::dlclose(library);
}

// The library as a host loads it: a help request opens the kit's page at
// the keyword's place with the desktop's opener (here one that records
// the address it is given), the pop-up's page from the host's pop-up
// directory when that holds one.
class DesktopOpener {
public:
    DesktopOpener() : path_(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "")
    {
        test_support::write_file(dir.path() / "xdg-open",
                                 "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.part\" && mv \"$0.part\" \"${0%/*}/opened\"\n");
        std::filesystem::permissions(dir.path() / "xdg-open", std::filesystem::perms::owner_all);
        ::setenv("PATH", (dir.path().string() + ":" + path_).c_str(), 1);
    }
    ~DesktopOpener() { ::setenv("PATH", path_.c_str(), 1); }
    // The next address opened; empty when none came within a minute.
    std::string next()
    {
        const std::filesystem::path opened = dir.path() / "opened";
        // 6000 waits of 10 ms make the minute; the opener runs as another process, so the address
        // may come after the look-up has returned.
        for (int i = 0; i < 6000 && !std::filesystem::exists(opened); ++i)
            ::usleep(10000);
        std::string address = test_support::read_file(opened);
        // Removed so that the next call waits for a new address instead of returning this one
        // again.
        std::filesystem::remove(opened);
        return address;
    }
    test_support::ScratchDir dir{"mnemlist-opener"};

private:
    std::string path_;
};

TEST(KeywordLibrary, HelpRequestsOpenTheKitsPagesAtTheKeyword)
{
    DesktopOpener opener;
    test_support::ScratchDir popups{"mnemlist-popups"};
    test_support::write_file(popups.path() / "directives.html", "<a name=\"endm\"></a>");
    const std::string pages = std::filesystem::weakly_canonical(std::string(VT_BIN_DIR) + "/help").string();
    ASSERT_NE(test_support::read_file(pages + "/instructions.html").find("name=\"sts\""), std::string::npos);
    ASSERT_NE(test_support::read_file(pages + "/directives.html").find("name=\"include\""), std::string::npos);

    void* library = ::dlopen(MNEMLIST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto is_directive = reinterpret_cast<int32_t (*)(const char*, void*, int32_t, const char*)>(
        ::dlsym(library, "isADirective"));
    auto is_mnemonic = reinterpret_cast<int32_t (*)(const char*, void*, int32_t)>(::dlsym(library, "isMnemonic"));
    ASSERT_TRUE(is_directive && is_mnemonic);
    const std::string here = std::filesystem::current_path().string();

    // The requests are stored as callables and run one at a time in the loop; built as plain
    // values they would all be made before the first address was read.
    const struct {
        std::function<int32_t()> request;
        int32_t length;
        std::string address;
    } cases[] = {
        {[&] { return is_mnemonic("sts", nullptr, 1); }, 3, "file://" + pages + "/instructions.html#sts"},
        // Pop-ups: the host's directory has no pages, then one that has.
        {[&] { return is_directive("include", nullptr, 1, "/"); }, 7, "file://" + pages + "/directives.html#include"},
        {[&] { return is_directive("endm", nullptr, 1, popups.path().c_str()); }, 4,
         "file://" + popups.path().string() + "/directives.html#endm"},
        // One context, several names: the context's first keyword.
        {[&] { return is_directive("dc.w", nullptr, 1, "/"); }, 4, "file://" + pages + "/directives.html#dc"},
    };
    for (const auto& c : cases) {
        // Requests that open nothing before it: no help asked, no context.
        EXPECT_EQ(is_mnemonic("ldab", nullptr, 0), 4);
        EXPECT_EQ(is_directive("fcb", nullptr, 1, "/"), 3);
        EXPECT_EQ(c.request(), c.length) << c.address;
        // If one of the two look-ups above had opened a page, its address could turn up here in
        // place of the expected one. next() also clears the result for the following case.
        EXPECT_EQ(opener.next(), c.address);
        EXPECT_EQ(std::filesystem::current_path().string(), here);
    }
    ::dlclose(library);
}

}  // namespace
