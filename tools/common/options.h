// Command-line options shared by every console program of the toolchain:
// option specifications, the option parser, usage and version output, the
// banner, the program name and wildcard expansion of operands.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One value collected by a repeatable (">") option or a path list.
struct OptionValue {
    std::string text;  // the text ("*" options, paths)
    long number = 0;   // the number ("#" options), the character ("?"), or 1 for a flag
};

// A list of values filled from the top slot down. `free_slots` is word 0 of
// the list (slots still free); slot N (N = capacity) receives the first value.
struct OptionList {
    explicit OptionList(long capacity = 128);
    long capacity;
    long free_slots;
    std::vector<OptionValue> slots;  // indices 1..capacity; slots[0] unused

    // Adds a value in the next free slot; false when the list is full.
    bool add(OptionValue value);
    // The filled slots in the order the values were given (slot N first).
    std::vector<const OptionValue*> in_order() const;
    std::vector<std::string> texts() const;
    long count() const { return capacity - free_slots; }
};

// Where a matched option stores its value:
//   long*                       a flag (1), a number ("#") or a character ("?");
//   std::optional<std::string>* a text ("*"); empty optional when not given;
//   OptionList*                 a repeatable option (">").
using OptionTarget = std::variant<long*, std::optional<std::string>*, OptionList*>;

struct OptionEntry {
    const char* spec;  // the OptionSpec text, e.g. "o*   output file name"
    OptionTarget target;
};

// Program identity used by every message of the library.
extern std::string program_name;     // at most 8 characters
extern std::string tool_version;     // e.g. "V4.11.1"; empty for none
extern std::string tool_build_date;  // e.g. "24 Feb 2015"; empty for none

void set_program_name(std::string_view program_path);
// Writes "VARNEL Software", the title and the version (no line end) to stderr.
void print_banner(std::string_view title);
void prepare_options();

// Parses the options of `args` (args[0] is the program path). On return `args`
// holds the operands only (after wildcard expansion). A null `operand_word`
// selects the word-list mode: parsing stops silently at the first word that
// matches no option declaration, and `args` then starts at that word.
// Ends the program (status 1) on -help, -vers, an unknown option, a bad number
// or a full list, as the shared option rules say.
void parse_options(std::vector<std::string>& args, std::string_view title,
                   const char* operand_word, std::span<const OptionEntry> table);

// As parse_options, for option words read from a file: a bad number, a full
// list and an unknown option (with an operand word) do not end the program:
// parsing stops after the failing word, `error` receives the message (without
// a line end) and the result is false. -help and -vers still end the program.
bool parse_option_words(std::vector<std::string>& args, std::string_view title, const char* operand_word,
                        std::span<const OptionEntry> table, std::string& error);

// Replaces operands holding "*" or "?" by the matching names (sorted, case kept).
void expand_wildcards(std::vector<std::string>& operands);
[[noreturn]] void fail_too_many_files();
