// Pass command texts: the option lists and how a pass reads the text back.
#include "tools/driver/command_text.h"

#include <gtest/gtest.h>

namespace {

// A backslash escapes only in front of a double quote, or of backslashes that lead up to one;
// elsewhere it is literal. Quotes may open inside a word and join what they enclose to it, and an
// empty pair still gives an argument.
TEST(CommandText, SplitsAsAPassReadsItsCommandLine) {
    struct Case {
        const char* text;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"\"/k/vpm12\" -o \"a b.i\"  x", {"/k/vpm12", "-o", "a b.i", "x"}},
        {"-d\"__VERS__=\\\"V4.8.11\\\"\"", {"-d__VERS__=\"V4.8.11\""}},
        {"-i \"C:\\inc\\\\\" -i \"a\\b\"", {"-i", "C:\\inc\\", "-i", "a\\b"}},
        {"a\\\\\\\"b c\\\\d", {"a\\\"b", "c\\\\d"}},
        {"\"\" x\"y z\"w", {"", "xy zw"}},
        {"\t lead  trail\t ", {"lead", "trail"}},
        {"", {}},
    };
    for (const auto& k : cases) EXPECT_EQ(split_command_text(k.text), k.args) << k.text;
}

// Every file name reaches the pass as it was given: quotes, backslashes
// before them and at the end, blanks.
TEST(CommandText, FileNamesReachThePassUnchanged) {
    // The empty name must survive as one empty argument. "-d.c" gets no special treatment at this
    // level: the "--" before such a name comes from build_command.
    for (const char* name : {"a.c", "q\"x.c", "a\\\"b.c", "dir\\", "two words.c", "\"", "-d.c", ""}) {
        command_begin();
        append_quoted_name(name);
        EXPECT_EQ(split_command_text(command_text()), std::vector<std::string>{name}) << command_text();
    }
}

// Letter 'i' puts each entry in a quoted argument of its own, while 'd' joins the letter to the
// entry. With 0, a dash is added unless the entry starts with "-" or "+". An entry with "&" is
// held back to the end without a dash, and a later one replaces it, so "&first" and "&last" leave
// just "last".
TEST(CommandText, OptionLists) {
    struct Case {
        char letter;
        std::vector<std::string> entries;
        const char* text;
        std::vector<std::string> args;  // what the pass receives
    };
    const Case cases[] = {
        {'i', {"inc", "dir\\", "a b"}, " -i \"inc\" -i \"dir\\\\\" -i \"a b\"",
         {"-i", "inc", "-i", "dir\\", "-i", "a b"}},
        {'i', {"C:\\a\\\\"}, " -i \"C:\\a\\\\\\\\\"", {"-i", "C:\\a\\\\"}},
        {'d', {"X", "Y=1"}, " -dX -dY=1", {"-dX", "-dY=1"}},
        {0, {"ck", "-ck", "+x", "&first", "w3", "&last"}, " -ck -ck +x -w3 last",
         {"-ck", "-ck", "+x", "-w3", "last"}},
        {0, {}, "", {}},
    };
    for (const auto& k : cases) {
        OptionList list(8);
        for (const auto& e : k.entries) list.add({e, 0});
        command_begin();
        append_option_list(k.letter, list);
        EXPECT_EQ(command_text(), k.text);
        EXPECT_EQ(split_command_text(command_text()), k.args);
    }
}

}  // namespace
