// The keyword table: directives, processor keywords, mnemonics and macros,
// looked up case-insensitively in hash buckets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct KeywordEntry;
struct MacroBody;

using DirectiveHandler = void (*)(const KeywordEntry& entry, std::string_view label);

// Keyword flags.
enum : uint8_t {
    kKwDirective = 0x01,
    kKwLabelOperand = 0x02,
    kKwInstruction = 0x04,
    kKwMacro = 0x08,
    kKwEndsBody = 0x10,
    kKwNotListed = 0x20,
    kKwConditional = 0x40,
    kKwDebug = 0x80,
};

struct KeywordEntry {
    KeywordEntry* link = nullptr;     // next entry of the bucket
    DirectiveHandler handler = nullptr;
    int mnemonic = 0;                 // mnemonic number of an instruction
    MacroBody* macro = nullptr;       // body of a macro
    KeywordEntry* shadowed = nullptr; // entry a macro redefinition hides
    uint8_t value = 0;
    uint8_t flags = 0;
    bool redefinition = false;
    std::string name;                 // lower case
    uint64_t key = 0;                 // a name of up to 8 characters packed (first in the low byte)
};

KeywordEntry* add_keyword(std::string_view name, uint8_t value, uint8_t flags,
                          DirectiveHandler handler, int mnemonic = 0);
// Finds an entry; `skip_redefinition` returns the entry a macro redefinition shadows.
KeywordEntry* find_keyword(std::string_view name, bool skip_redefinition = false);
// Builds the keyword table anew with the directive rows.
void build_directive_table();
// Number of rows of the directive table.
size_t directive_table_size();
// Name, value and flags of directive row `i` (for the table check).
struct DirectiveRow {
    const char* name;
    uint8_t value;
    uint8_t flags;
    DirectiveHandler handler;
};
const DirectiveRow& directive_row(size_t i);
// Turns an existing directive, mnemonic or keyword into a macro; the old entry
// is kept right behind it (reached by the double-backslash escape).
KeywordEntry* redefine_as_macro(KeywordEntry* existing);
// Removes every macro, restoring redefined entries.
void delete_macro_keywords();
