// The assembler keyword look-ups: mnemonics and directives in any case,
// the directive walk that stops at the first row past the word's first
// character, bounded words, and the mnemonic table against an independent
// assembler for the same chips.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "debugger/ui/model/asm_keywords.h"
#include "debugger/ui/tests/ui_fixture.h"
#include "tests/support/run_program.h"

namespace {

class AsmKeywords : public UiTest {};

TEST_F(AsmKeywords, MnemonicsInAnyCase)
{
    struct Case {
        const char* word;
        int expected;
    };
    const Case cases[] = {
        {"ldaa", 4}, {"LDAA", 4}, {"LdAa", 4}, {"ld", 0},  {"aba", 3},   {"wav", 3},   {"lbsr", 4},
        {"abx", 0},  {"", 0},     {"ldaa ", 0}, {"movw", 4}, {"zzz", 0}, {"{", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(FindInstructionMnemonic(c.word), c.expected);
    }
    EXPECT_EQ(AsmMnemonicTable().size(), 189u);
    EXPECT_TRUE(std::is_sorted(AsmMnemonicTable().begin(), AsmMnemonicTable().end(),
                               [](const AsmMnemonicRow& a, const AsmMnemonicRow& b) {
                                   return std::string_view(a.name) < std::string_view(b.name);
                               }));
}

TEST_F(AsmKeywords, DirectivesAndTheirDescriptions)
{
    struct Case {
        const char* word;
        int expected;
        const char* description;
    };
    const Case cases[] = {
        {"DC.B", 4, "Allocate bytes"},
        {"dc.b", 4, "Allocate bytes"},
        {"fcb", 3, ""},
        {"xrefb", 5, "Declare a variable as defined elsewhere"},
        {"xref.b", 6, "Declare a variable as defined elsewhere"},
        {"zpage", 5, "Declare a variable as defined elsewhere"},
        {"abs", 3, "Absolute Section"},
        {"if", 2, "End conditionnal assembly"},
        {"ldaa", 0, nullptr},
        {"", 0, nullptr},
        {"{abs", 0, nullptr},  // past 'z': the walk stops at the first row
        {"dc.q", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(ShowAsmDirectiveHelp(c.word), c.expected);
        const AsmDirectiveRow* row = FindAsmDirective(c.word);
        if (c.description == nullptr) {
            EXPECT_EQ(row, nullptr);
        } else {
            ASSERT_NE(row, nullptr);
            EXPECT_STREQ(row->description, c.description);
        }
    }
    EXPECT_EQ(AsmDirectiveTable().size(), 67u);
    EXPECT_TRUE(ui.log.empty());  // nothing shown without the show flag

    EXPECT_EQ(ShowAsmDirectiveHelp("Org", nullptr, 1), 3);
    EXPECT_EQ(ui.log, std::vector<std::string>{"MessageDialog Assembler Directive"});
    char text[64];
    EXPECT_EQ(AsmDirectiveHelpText(*FindAsmDirective("org"), text, sizeof text),
              "\x01\x05org\n\n\x01\x01Set location counter");
    EXPECT_EQ(AsmDirectiveHelpText(*FindAsmDirective("org"), text, 8), "\x01\x05org\n\n");
}

TEST_F(AsmKeywords, LongWordsAreNoKeywords)
{
    const std::string long_word(100000, 'a');
    EXPECT_EQ(FindInstructionMnemonic(long_word), 0);
    EXPECT_EQ(ShowAsmDirectiveHelp(long_word, nullptr, 1), 0);
    EXPECT_EQ(FindInstructionMnemonic(std::string(ASM_KEYWORD_WORD_LIMIT, 'a')), 0);
}

// Every mnemonic of the table is an opcode of the HCS12 to an independent
// assembler, except lbsr, which only the kit's own assembler knows.
TEST_F(AsmKeywords, MnemonicsAreOpcodesOfAnIndependentAssembler)
{
    const char* as = "/usr/bin/m68hc11-as";
    if (!std::filesystem::exists(as))
        GTEST_SKIP() << "m68hc11-as not installed";
    std::string source;
    for (const AsmMnemonicRow& row : AsmMnemonicTable())
        source += std::string(" ") + row.name + "\n";
    dir.write("mnemonics.s", source);
    test_support::ProgramRun run;
    run.argv = {as, "-m68hcs12", "-o", dir.file("mnemonics.o"), dir.file("mnemonics.s")};
    const test_support::ProgramOutcome outcome = test_support::run_program(run);
    std::set<std::string> unknown;
    const std::regex pattern("Opcode `([^']*)' is not recognized");
    for (std::sregex_iterator it(outcome.err.begin(), outcome.err.end(), pattern), end; it != end; ++it)
        unknown.insert((*it)[1].str());
    EXPECT_EQ(unknown, std::set<std::string>{"lbsr"}) << outcome.err;
}

}  // namespace
