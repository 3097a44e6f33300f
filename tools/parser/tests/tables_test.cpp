// The parser's tables against the rows they must hold: options, directives
// and special names.
#include <cstring>

#include "tools/parser/directives.h"
#include "tools/parser/macros.h"
#include "tools/parser/tests/test_support.h"

using namespace parser_test;

// Holds the parser's tables against literal copies, so that adding, dropping or moving an option
// or directive row fails here. The special names are each looked up twice, with the global c99
// setting off and then on, because some of them are known only when it is on.
TEST(ParserTables, OptionTableRowsInOrder) {
    const char* expected[] = {
        "ad", "<an", "<asp", "bc", "b", "c99", "cc", "ck", "cp", "<cq", "<cr", "csb", "d*>",
        "e", "+e*", "f", "ge", "h*>", "i*>", "kc", "ku", "l", "md", "m#", "nb", "nc", "ne",
        "np", "ns", "nw", "o*", "p", "rb", "sa", "s", "u", "w#", "xd", "xf", "xp", "xu", "xx",
        "x"};
    std::span<const OptionEntry> table = parser_option_table();
    // Stops the test on a different row count, since the loop would otherwise index past the end
    // of expected.
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i) {
        std::string spec = table[i].spec;
        // Only the part before the first space is compared; a spec without a space is compared
        // whole.
        EXPECT_EQ(spec.substr(0, spec.find(' ')), expected[i]) << i;
    }
}

TEST(ParserTables, DirectiveTableRowsInOrder) {
    std::vector<std::string_view> expected = {"if",     "asm",    "else",   "elif",  "line",
                                              "endif",  "error",  "undef",  "ifdef", "define",
                                              "endasm", "ifndef", "pragma", "include"};
    EXPECT_EQ(directive_names(), expected);
}

TEST(ParserTables, SpecialNamesAndTheirCodes) {
    struct Row {
        const char* name;
        int code;
        bool c99_only;
    };
    const Row rows[] = {
        {"defined", 1, false},       {"_Pragma", 2, true},   {"__STDC_VERSION__", 3, true},
        {"__STDC_HOSTED__", 4, true}, {"__DATE__", 10, false}, {"__TIME__", 11, false},
        {"__FILE__", 12, false},     {"__LINE__", 13, false}, {"__STDC__", 14, false},
        {"__VRNL__", 15, false},     {"__TRGT__", 16, false}, {"__CC99__", 17, false},
    };
    reset_parser_settings();
    // With c99 off, a c99_only name must look like an ordinary one, which is code 0.
    for (const Row& r : rows) EXPECT_EQ(special_name_kind(r.name), r.c99_only ? 0 : r.code) << r.name;
    parser_settings.c99 = 1;
    for (const Row& r : rows) EXPECT_EQ(special_name_kind(r.name), r.code) << r.name;
    EXPECT_EQ(special_name_kind("__VA_ARGS__"), 0);
    // The settings are global, so c99 must not stay on for tests that run later in this process.
    reset_parser_settings();
}
