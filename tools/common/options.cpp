// The shared option parser of the console programs: option specifications,
// joined options, the word-list mode, usage and version output, the banner,
// the program name and wildcard expansion of operands.
#include "tools/common/options.h"

#include <cctype>
#include <cstdlib>

#include "platform/wildcard.h"
#include "tools/common/cmdfile.h"
#include "tools/common/fatal.h"

std::string program_name;
std::string tool_version;
std::string tool_build_date;

namespace {

// Longest program name kept for messages.
constexpr size_t kProgramNameMax = 8;

// A blank ends the part of a declaration that is matched; text after it appears only in the usage
// listing.
bool ends_spec(char c) { return c == '\0' || c == ' ' || c == '\t'; }

// Set when any option declaration was tried against an argument.
bool option_tried = false;

[[noreturn]] void exit_status_1() { std::exit(1); }

// Set while parse_option_words runs: a failure is kept there instead of ending
// the program, and parsing stops.
std::string* kept_failure = nullptr;
// Cleared only by parse_option_words, since parse_options merely reads it.
bool parse_failed = false;

// Returns when a failure is being kept, so callers must go on to a clean stop of their own. Only
// the first message is kept, because later ones may follow from it.
void fail_options(const std::string& message) {
    if (kept_failure) {
        if (!parse_failed) *kept_failure = message;
        parse_failed = true;
        return;
    }
    write_stderr(message + "\n");
    exit_status_1();
}

// Without an operand word the banner and the usage line are left out and only the options are
// listed. Either way the program ends here.
void print_usage(std::string_view title, const char* operand_word,
                 std::span<const OptionEntry> table) {
    std::string text;
    if (operand_word) {
        print_banner(title);
        text += "\nusage: ";
        text += program_name;
        text += " [options] ";
        text += operand_word;
        text += '\n';
    }
    for (const auto& entry : table) {
        // An entry with a null spec ends the table, here as in parse_options.
        if (!entry.spec) break;
        std::string_view spec = entry.spec;
        // A leading "<" keeps an option out of the listing; match_spec skips that mark and accepts
        // the option as usual.
        if (spec.empty() || spec[0] == '<') continue;
        text += "    ";
        if (spec[0] != '+') text += '-';
        text += spec;
        text += '\n';
    }
    write_stderr(text);
    exit_status_1();
}

void print_version(std::string_view title) {
    print_banner(title);
    std::string text;
    if (!tool_build_date.empty()) {
        text += " - ";
        text += tool_build_date;
    }
    text += " - Win32\n";
    write_stderr(text);
    exit_status_1();
}

// The value an option carries while its declaration is walked.
struct MatchedValue {
    std::optional<std::string> text;
    // An option that reads no value stores this 1, which makes a plain letter work as a switch.
    long number = 1;
};

// Does nothing for a list target, which is filled only by ">" in the declaration. A null pointer
// means that the option is accepted and its value dropped.
void store_value(const OptionTarget& target, const MatchedValue& value) {
    if (auto p = std::get_if<long*>(&target)) {
        if (*p) **p = value.number;
    } else if (auto t = std::get_if<std::optional<std::string>*>(&target)) {
        if (*t) **t = value.text ? *value.text : std::string();
    }
}

void add_to_list(const OptionTarget& target, const MatchedValue& value) {
    auto p = std::get_if<OptionList*>(&target);
    OptionList* list = p ? *p : nullptr;
    if (!list) return;
    OptionValue v;
    v.text = value.text.value_or(std::string());
    v.number = value.number;
    if (!list->add(std::move(v))) fail_options("argument list overflow");
}

// Tries one option declaration against `arg` from `pos`. On a match returns true
// with `pos` past what the option used; `next` advances when the option took
// the following argument as its value.
bool match_spec(const OptionEntry& entry, std::vector<std::string>& args, size_t& next,
                const std::string& arg, size_t& pos) {
    option_tried = true;
    std::string_view spec = entry.spec;
    size_t s = 0;
    if (!spec.empty() && spec[0] == '<') s = 1;
    // A working copy: `pos` moves only on a match, so the next declaration starts at the same
    // character after a mismatch.
    size_t at = pos;
    MatchedValue value;
    // Walks declaration and argument side by side. For "D*>" and the argument "-Dfoo", D matches
    // itself, "*" takes "foo" and ">" adds it to the list.
    for (;; ++s) {
        char c = s < spec.size() ? spec[s] : '\0';
        if (ends_spec(c)) {
            store_value(entry.target, value);
            pos = at;
            return true;
        }
        switch (c) {
        case '#': {
            while (s + 1 < spec.size() && spec[s + 1] == '#') ++s;  // "##" reads the same number
            std::string text = arg.substr(at);
            at = arg.size();
            // The value may be joined or separate: "-n5" and "-n 5" read the same. If no argument
            // follows, the text stays empty and the number becomes 0.
            if (text.empty() && next < args.size()) text = args[next++];
            long number = 0;
            size_t stop = scan_number(text, &number, 1);
            if (stop < text.size()) {
                // The message ends with the first character that does not belong: "12x4" stops at
                // 2 and shows "12x".
                fail_options("invalid number: " + text.substr(0, stop + 1));
                pos = arg.size();
                // Reported as a match, so that the caller sees the kept failure and does not try
                // further declarations.
                return true;
            }
            value.number = number;
            break;
        }
        case '*': {
            std::string text = arg.substr(at);
            at = arg.size();
            if (text.empty() && next < args.size()) text = args[next++];
            value.text = std::move(text);
            break;
        }
        case '?':
            if (at < arg.size()) {
                // Takes exactly one character as its code and, unlike "#" and "*", never the next
                // argument.
                value.number = static_cast<unsigned char>(arg[at]);
                ++at;
            } else {
                value.number = 0;
            }
            break;
        case '>':
            add_to_list(entry.target, value);
            pos = at;
            return true;
        default:
            if (at < arg.size() && arg[at] == c) {
                ++at;
            } else {
                return false;
            }
        }
    }
}

}  // namespace

// One slot more than the capacity, because slots are numbered from 1 and slot 0 stays unused. A
// negative capacity counts as 0. The other two members are computed from `capacity`, so it has to
// be declared before them.
OptionList::OptionList(long cap) : capacity(cap < 0 ? 0 : cap), free_slots(capacity),
                                    slots(size_t(capacity) + 1) {}

// Fills downwards: with capacity 3 the values go to slots 3, 2 and 1, and a fourth add returns
// false. The used slots are thus those above `free_slots`.
bool OptionList::add(OptionValue value) {
    if (free_slots <= 0) return false;
    slots[size_t(free_slots)] = std::move(value);
    --free_slots;
    return true;
}

// The pointers lead into `slots`, so they are good only as long as the list lives and its slots
// are not replaced.
std::vector<const OptionValue*> OptionList::in_order() const {
    std::vector<const OptionValue*> out;
    for (long i = capacity; i > free_slots; --i) out.push_back(&slots[size_t(i)]);
    return out;
}

std::vector<std::string> OptionList::texts() const {
    std::vector<std::string> out;
    for (const OptionValue* v : in_order()) out.push_back(v->text);
    return out;
}

void set_program_name(std::string_view program_path) {
    size_t cut = find_last_separator(program_path);
    std::string_view base = cut == std::string_view::npos ? program_path
                                                          : program_path.substr(cut + 1);
    // Cuts at the first dot, not the last. "C:\bin\Assembler.v2.exe" becomes "Assembler", then
    // "Assemble" by the limit of 8, then "assemble".
    base = base.substr(0, base.find('.'));
    if (base.size() > kProgramNameMax) base = base.substr(0, kProgramNameMax);
    program_name.clear();
    for (char c : base) program_name += char(std::tolower(static_cast<unsigned char>(c)));
}

// Writes no line end; print_usage starts its text with one and print_version continues on the same
// line.
void print_banner(std::string_view title) {
    std::string text = "VARNEL Software";
    if (!title.empty()) {
        if (title[0] != ' ') text += ' ';
        text += title;
    }
    if (!tool_version.empty()) {
        text += ' ';
        text += tool_version;
    }
    write_stderr(text);
}

void prepare_options() {}

// Consumes leading options and leaves only the operands in `args`. Each argument is matched from
// left to right, and a failure either ends the program or, under parse_option_words, returns early
// with the words used so far removed.
void parse_options(std::vector<std::string>& args, std::string_view title,
                   const char* operand_word, std::span<const OptionEntry> table) {
    if (program_name.empty() && !args.empty()) set_program_name(args[0]);
    prepare_options();
    option_tried = false;

    size_t next = args.empty() ? 0 : 1;  // the first word is the program path
    size_t stop = next;
    for (;;) {
        stop = next;
        if (next >= args.size()) break;
        const std::string arg = args[next];
        // The first operand ends option parsing, so options after it are left as operands. A lone
        // "-" counts as an operand.
        if (arg.empty() || (arg[0] != '-' && arg[0] != '+') || arg == "-") break;
        ++next;
        if (arg == "--") {
            stop = next;
            break;
        }
        // The "+" stays in the text because declarations of such options carry it themselves.
        size_t pos = arg[0] == '-' ? 1 : 0;
        std::string_view text = std::string_view(arg).substr(pos);
        // Both words are tested before the table and by their beginning, so an option of the table
        // that starts with "help" or "vers" is never reached. They end the program even when
        // failures are being kept.
        if (text.starts_with("help")) print_usage(title, operand_word, table);
        if (text.starts_with("vers")) print_version(title);

        bool first = true;
        while (first || pos < arg.size()) {
            first = false;
            bool matched = false;
            // The first match wins, so a longer option must stand before one that is its
            // beginning: with "a" ahead of "ab", "-ab" is read as "a" followed by a separate "b".
            for (const auto& entry : table) {
                if (!entry.spec) break;
                if (match_spec(entry, args, next, arg, pos)) {
                    matched = true;
                    break;
                }
            }
            // Has to come before the test of `matched`, since a failed value is reported as a
            // match.
            if (parse_failed) {
                // Kept for parse_option_words: the words up to the failing one are used.
                args.erase(args.begin(), args.begin() + long(next));
                return;
            }
            if (matched) continue;
            if (!operand_word) {
                // Word-list mode: leave the vector at the word that failed.
                args.erase(args.begin(), args.begin() + long(stop));
                return;
            }
            std::string message = program_name + ": unknown option ";
            // Only the unmatched rest is shown: if "x" matched in "-xq", the message names "-q".
            if (arg[pos] != '+') message += '-';
            message += arg.substr(pos);
            fail_options(message);
            args.erase(args.begin(), args.begin() + long(next));
            return;
        }
    }
    args.erase(args.begin(), args.begin() + long(stop));
    if (operand_word) {
        expand_wildcards(args);
        // Usage appears for a call with neither options nor operands; options alone are accepted.
        if (!option_tried && args.empty()) print_usage(title, operand_word, table);
    }
}

bool parse_option_words(std::vector<std::string>& args, std::string_view title, const char* operand_word,
                        std::span<const OptionEntry> table, std::string& error) {
    kept_failure = &error;
    parse_failed = false;
    parse_options(args, title, operand_word, table);
    // Reset so that later failures end the program again and nothing writes to the caller's string
    // after this call.
    kept_failure = nullptr;
    return !parse_failed;
}

void expand_wildcards(std::vector<std::string>& operands) {
    bool any_wildcard = false;
    std::vector<std::string> expanded;
    expanded.reserve(256);
    for (const auto& operand : operands) {
        if (operand.find_first_of("*?") == std::string::npos) {
            expanded.push_back(operand);
            continue;
        }
        any_wildcard = true;
        size_t cut = find_last_separator(operand);
        // The separator stays with the directory, so it can be put straight before each match:
        // "src\*.c" with the match "a.c" gives "src\a.c".
        std::string directory = cut == std::string::npos ? std::string() : operand.substr(0, cut + 1);
        for (const auto& name : find_wildcard_matches(operand)) {
            if (expanded.size() == expanded.max_size()) fail_too_many_files();
            expanded.push_back(directory + name);
        }
    }
    // A pattern is replaced by its matches at its own place, so the order of the operands is kept;
    // one without matches disappears.
    if (any_wildcard) operands = std::move(expanded);
}

void fail_too_many_files() {
    write_stderr(program_name + ": too many expanded filenames\n");
    exit_status_1();
}
