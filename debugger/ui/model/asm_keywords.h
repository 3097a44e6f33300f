// The assembler keyword look-ups of the source views: whether a word of an
// assembly source is an instruction mnemonic of the HC12/HCS12 or an
// assembler directive, and the directive's one-line description. Matching
// ignores the case of the word; the tables are lower case.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct AsmMnemonicRow {
    uint32_t reserved;  // always 0
    const char* name;   // null in the end row
};
struct AsmDirectiveRow {
    const char* name;  // null in the end row
    uint32_t reserved;
    const char* description;  // "" when there is none
};

// The tables without their end rows: 189 mnemonics in alphabetical order,
// 67 directives ordered by their first character.
std::span<const AsmMnemonicRow> AsmMnemonicTable();
std::span<const AsmDirectiveRow> AsmDirectiveTable();

// Words longer than this are no keyword (the look-ups copy the word into a
// buffer of their own).
constexpr size_t ASM_KEYWORD_WORD_LIMIT = 63;

// The length of the matching mnemonic, or 0.
int FindInstructionMnemonic(std::string_view word, void* owner = nullptr, int flag = 0);
// The length of the matching directive, or 0; with `show` a match is
// shown in the "Assembler Directive" message dialog.
int ShowAsmDirectiveHelp(std::string_view word, void* owner = nullptr, int show = 0);
// The directive row of the word, or null.
const AsmDirectiveRow* FindAsmDirective(std::string_view word);
// The dialog text of a directive: its name in the heading colour, two line
// feeds, the description in the plain colour.
std::string_view AsmDirectiveHelpText(const AsmDirectiveRow& row, char* buffer, size_t capacity);
