// Diagnostics: severity by warning level, the two prefix forms, repeat
// suppression and the error count.
#include "tools/parser/tests/test_support.h"

using namespace parser_test;

namespace {

// A source whose line 12 holds an identifier of 5 characters at offset 8.
std::string twelve_lines() { return std::string(11, '\n') + "        abcde x\n y\n"; }

}  // namespace

// The digit after W is a warning's level, and the rows expect it to be shown when warning_level is
// positive and not above it: level 3 drops W2 but shows W3 and W7. Level 0 silences even W7, and
// level -1 turns W2 into an error that is counted. A text without the prefix is an error.
TEST(ParserDiagnostics, PrefixFormsAndWarningLevels) {
    struct Case {
        bool ge;
        int level;
        const char* text;
        const char* expected;
        long errors;
    };
    // The default form gives offset and length, 12(8+5) for abcde behind eight spaces; the ge form
    // gives 12:8 and names the severity for a warning but not for an error.
    const Case cases[] = {
        {false, 0, "bad thing", "#error vpm12 t.c:12(8+5) bad thing\n", 1},
        {true, 0, "bad thing", "t.c:12:8: bad thing\n", 1},
        {true, 1, "W2odd thing", "t.c:12:8: warning: odd thing\n", 0},
        {false, 1, "W2odd thing", "#warning vpm12 t.c:12(8+5) odd thing\n", 0},
        {false, 0, "W7odd thing", "", 0},
        {false, 3, "W2odd thing", "", 0},
        {false, 3, "W3odd thing", "#warning vpm12 t.c:12(8+5) odd thing\n", 0},
        {false, 3, "W7odd thing", "#warning vpm12 t.c:12(8+5) odd thing\n", 0},
        {false, 7, "W1odd thing", "", 0},
        {false, -1, "W2odd thing", "#error vpm12 t.c:12(8+5) odd thing\n", 1},
    };
    for (const Case& c : cases) {
        InProcess p(twelve_lines());
        parser_settings.ge = c.ge;
        parser_settings.warning_level = c.level;
        // A message takes its position from the current token, so abcde has to be read before the
        // report.
        next_token();
        report_diagnostic(c.text);
        EXPECT_EQ(p.messages(), c.expected) << c.text << " level " << c.level;
        EXPECT_EQ(error_count(), c.errors) << c.text;
    }
}

TEST(ParserDiagnostics, OneMessagePerPositionOnceAnErrorIsCounted) {
    InProcess p(twelve_lines());
    parser_settings.warning_level = 1;
    next_token();
    report_diagnostic("W1first warning");
    report_diagnostic("W1second warning");  // no error yet: both are shown
    report_diagnostic("first error");
    report_diagnostic("second error");  // same token: dropped
    next_token();                       // x, same line, next column
    report_diagnostic("third error");
    next_token();                       // y on the next line
    report_diagnostic("fourth error");
    // x stands at 8 + 5 + 1 = 14, and a length of 1 is left out, which gives 12(14).
    EXPECT_EQ(p.messages(),
              "#warning vpm12 t.c:12(8+5) first warning\n"
              "#warning vpm12 t.c:12(8+5) second warning\n"
              "#error vpm12 t.c:12(8+5) first error\n"
              "#error vpm12 t.c:12(14) third error\n"
              "#error vpm12 t.c:13(1) fourth error\n");
    // Four errors are reported, but the dropped one is not counted either.
    EXPECT_EQ(error_count(), 3);
}

// Here %.*s takes a plain string without a separate length, %c takes the first character of a
// string, and an argument without a conversion is ignored.
TEST(ParserDiagnostics, FormatsArgumentsIntoTheMessageText) {
    EXPECT_EQ(format_message("can't open %s", "x.h"), "can't open x.h");
    EXPECT_EQ(format_message("bad invocation of macro %.*s", "F"), "bad invocation of macro F");
    EXPECT_EQ(format_message("unbalanced %c", "\"x"), "unbalanced \"");
    EXPECT_EQ(format_message("line %ld", 12L), "line 12");
    EXPECT_EQ(format_message("no argument", "x"), "no argument");
}

TEST(ParserDiagnostics, ErrorFileWithOnlyWarningsIsRemoved) {
    InProcess p(twelve_lines());
    ScratchDir dir;
    std::string path = (dir.path() / "w.err").string();
    ASSERT_TRUE(open_error_file(path));
    parser_settings.warning_level = 1;
    next_token();
    report_diagnostic("W1only a warning");
    // With an error count of 0 the call returns 0 and the file is gone, though a warning was
    // reported while it was open.
    EXPECT_EQ(finish_error_file(error_count()), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}
