// Macro definitions, repeat blocks and their expansion into input lines.
#include "tools/asm/macros.h"

#include <cctype>
#include <memory>

#include "tools/asm/assembler.h"
#include "tools/asm/conditionals.h"
#include "tools/asm/diagnostics.h"
#include "tools/asm/directives.h"
#include "tools/asm/expression.h"
#include "tools/asm/keywords.h"
#include "tools/asm/lexer.h"
#include "tools/asm/listing.h"
#include "tools/asm/source_input.h"
#include "tools/asm/statement.h"

// Collects the lines of macro and repeat bodies and later replays them as input lines with their
// arguments filled in. A directive opens a collection, and collect_body_line then stores lines
// until the matching end. The end of a repeat starts its expansion at once, while a macro body
// waits for start_expansion. Each expansion goes on `active` and on the input stack,
// next_expansion_line delivers its lines and finish_expansion deletes it. The collection state is
// shared by the whole file, so start_pass_macros has to reset it before a pass.
struct MacroExpansion {
    std::vector<std::string> args;      // arguments visible in this repetition
    std::vector<std::string> all_args;  // list repeat: every argument
    size_t next_arg = 0;
    // Text for \@. A repeat takes a new number for each repetition, a macro call one for all its
    // lines.
    long number = 0;
    size_t next_line = 0;
    MacroBody* body = nullptr;
    // Freed together with the expansion. For a macro this stays null and `body` points to a body
    // owned elsewhere.
    std::unique_ptr<MacroBody> owned_body;  // repeats own their body
    // Counts the repetitions after the current one, so it starts at one less than the total.
    long repetitions_left = 0;
    // Conditional depth at the start; mexit and rexit unwind to it so that an `if` opened inside
    // does not stay open.
    size_t cond_depth = 0;
    std::string suffix;
    bool saved_mlist = false;
    bool is_repeat = false;
    // Set by mexit and rexit. next_expansion_line tests it first, so neither remaining lines nor
    // remaining repetitions are delivered.
    bool ended = false;
    bool outer = false;  // started outside any expansion
};

namespace {

enum class Collecting { kNone, kMacro, kRepeat };

Collecting collecting = Collecting::kNone;
MacroBody* macro_target = nullptr;  // null: the lines are not stored
// Depth of definitions inside the collected body, so that an inner endm does not close the outer
// macro.
int macro_nesting = 0;
long repeat_state = 0;              // -1 list repeat, 2n + 1 for repeat n
int repeat_nesting = 0;
std::unique_ptr<MacroBody> repeat_body;
std::string repeat_args;
long expansion_counter = 0;
std::vector<MacroExpansion*> active;  // innermost last
// Keyword entries hold plain pointers to these bodies. The unique_ptr keeps each body at its
// address when the vector grows.
std::vector<std::unique_ptr<MacroBody>> bodies;

bool is_arg_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// Splits operand text at commas, up to a semicolon or line end. `a, "b,c" ,d` gives three
// arguments: a, then b,c without its quotes, then d. Blanks inside an unquoted argument stay,
// trailing ones go. With old_syntax quotes are ordinary characters.
std::vector<std::string> split_arguments(std::string_view text) {
    std::vector<std::string> args;
    size_t i = 0, n = text.size();
    auto list_end = [&](size_t at) {
        return at >= n || text[at] == ';' || text[at] == '\n' || text[at] == '\r';
    };
    bool quoted_next = false;
    for (;;) {
        while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::string arg;
        quoted_next = false;
        if (!asm_options.old_syntax && i < n && (text[i] == '"' || text[i] == '\'')) {
            char q = text[i++];
            while (i < n && text[i] != q) arg.push_back(text[i++]);
            if (i < n) ++i;
            // Text between the closing quote and the next comma is dropped, but another quote
            // starts a new argument without a comma: "a""b" gives a and b.
            while (i < n && text[i] != ',' && !list_end(i)) {
                if (text[i] == '"' || text[i] == '\'') {
                    quoted_next = true;
                    break;
                }
                ++i;
            }
        } else {
            while (i < n && text[i] != ',' && !list_end(i)) arg.push_back(text[i++]);
            while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t')) arg.pop_back();
        }
        // Tested before storing, so the first 63 arguments are kept and the 64th raises the error.
        if (args.size() >= size_t(kMaxMacroArguments)) {
            record_error("too many arguments");
            break;
        }
        args.push_back(std::move(arg));
        if (i < n && text[i] == ',') {
            ++i;
            continue;
        }
        if (quoted_next) continue;
        break;
    }
    // Blank operands produce one empty argument; clearing it makes \# give 0. `a,` still counts as
    // two arguments, the second empty.
    if (args.size() == 1 && args[0].empty()) args.clear();
    return args;
}

// Rewinds the body under a new number. A list repeat sees just its current argument, so there \1
// is that argument and \# is 1; a counted repeat has no arguments.
void begin_repetition(MacroExpansion* x) {
    x->number = ++expansion_counter;
    x->next_line = 0;
    if (!x->all_args.empty() && x->next_arg < x->all_args.size())
        x->args = {x->all_args[x->next_arg++]};
}

void start_repeat_expansion() {
    collecting = Collecting::kNone;
    std::unique_ptr<MacroBody> body = std::move(repeat_body);
    long reps = 0;
    std::vector<std::string> list;
    if (repeat_state == -1) {
        list = split_arguments(repeat_args);
        reps = long(list.size());
    } else {
        reps = (repeat_state - 1) / 2;
    }
    repeat_state = 0;
    // With a count of 0, an empty list or no room on the input stack nothing is expanded, and the
    // local `body` frees the collected lines.
    if (reps <= 0 || !input_depth_available()) return;
    auto* x = new MacroExpansion;
    x->is_repeat = true;
    x->owned_body = std::move(body);
    x->body = x->owned_body.get();
    x->all_args = std::move(list);
    x->repetitions_left = reps - 1;
    x->cond_depth = cond_depth();
    // Has to be read before push_expansion, while the current expansion is still the one around
    // this repeat.
    x->outer = current_expansion() == nullptr;
    x->saved_mlist = listing_mlist();
    if (x->outer) listing_set_mlist(true);
    begin_repetition(x);
    active.push_back(x);
    push_expansion(x);
}

// A named parameter without a matching argument expands to nothing and raises no error, unlike a
// numbered reference.
std::string_view arg_of(const MacroExpansion* x, size_t index) {
    return index < x->args.size() ? std::string_view(x->args[index]) : std::string_view();
}

// Copies `in` to `out` and replaces the backslash sequences. Inserted text is not scanned again,
// so a backslash inside an argument is left as it is. A body with named parameters takes names
// only; \1 to \9 and \A to \Z work when it has none.
void substitute(const MacroExpansion* x, const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c != '\\' || i + 1 >= in.size()) {
            out.push_back(c);
            continue;
        }
        char d = in[i + 1];
        if (d == '@') {
            // Expansion number 12 gives the text .12, which makes labels differ between
            // expansions.
            out += "." + std::to_string(x->number);
            ++i;
        } else if (d == '#') {
            out += std::to_string(x->args.size());
            ++i;
        } else if (d == '0') {
            out += x->suffix;
            ++i;
        } else if (d == '*') {
            for (size_t k = 0; k < x->args.size(); ++k) {
                if (k) out.push_back(',');
                out += x->args[k];
            }
            ++i;
        } else if (d == '\\') {
            // Neither backslash reaches the output; only the escape flag is set.
            set_escape_seen();
            ++i;
        } else if (x->body->params.empty()) {
            // 99 means no argument reference. \1 gives index 0, \9 gives 8, \A gives 9 and \Z
            // gives 34; with other characters the backslash is kept.
            size_t index = 99;
            if (d >= '1' && d <= '9') index = size_t(d - '1');
            else if (d >= 'A' && d <= 'Z') index = size_t(d - 'A' + 9);
            if (index == 99) {
                out.push_back(c);
                continue;
            }
            if (index >= x->args.size()) {
                if (!asm_options.old_syntax) record_error("bad argument number");
            } else {
                out += x->args[index];
            }
            ++i;
        } else {
            // Accepts \name and \(name). The parentheses let more name characters follow: with reg
            // set to a, \(reg)x gives ax, while \regx looks for a parameter regx.
            size_t j = i + 1;
            bool paren = in[j] == '(';
            if (paren) ++j;
            size_t start = j;
            while (j < in.size() && is_arg_name_char(in[j])) ++j;
            std::string_view name = std::string_view(in).substr(start, j - start);
            if (name.empty() || (paren && (j >= in.size() || in[j] != ')'))) {
                out.push_back(c);
                continue;
            }
            if (paren) ++j;
            size_t k = 0;
            while (k < x->body->params.size() && x->body->params[k] != name) ++k;
            if (k == x->body->params.size()) record_error("unknown macro argument %.*s", name);
            else out += arg_of(x, k);
            // The loop's own ++i then lands on the first character after the reference.
            i = j - 1;
        }
    }
    // A line the expansion makes longer than the bound is an error, as an
    // over-long source line is: its cut would assemble other values
    // without a word.
    if (out.size() > kExpandedLineMax) {
        out.resize(kExpandedLineMax);
        record_error("line too long");
    }
}

// Reads "\" name parameters: returns false after "missing argument name".
bool read_parameters(std::vector<std::string>& params) {
    for (;;) {
        scanner_skip_blanks();
        std::string_view rest = scanner_rest();
        if (rest.empty() || rest[0] == ';' || rest[0] == '\n') return true;
        // Other text ends the parameters and stays unread. For a list repeat with `\x, 1, 2` the
        // comma after x is consumed and the scanner stops at 1, where the argument list begins.
        if (rest[0] != '\\') return true;
        scanner_set_position(scanner_position() + 1);
        scanner_skip_blanks();
        rest = scanner_rest();
        size_t j = 0;
        while (j < rest.size() && is_arg_name_char(rest[j])) ++j;
        if (j == 0) {
            record_error_now("missing argument name");
            scanner_skip_statement();
            return false;
        }
        params.emplace_back(rest.substr(0, j));
        scanner_set_position(scanner_position() + j);
        scanner_skip_blanks();
        rest = scanner_rest();
        if (!rest.empty() && rest[0] == ',') {
            scanner_set_position(scanner_position() + 1);
            continue;
        }
        return true;
    }
}

}  // namespace

// Keeps `bodies`, because bodies are stored in pass 0 only and later passes expand them again.
// Expansions left in `active` are deleted, so nothing may use their pointers afterwards.
void start_pass_macros() {
    collecting = Collecting::kNone;
    macro_target = nullptr;
    macro_nesting = 0;
    repeat_state = 0;
    repeat_nesting = 0;
    repeat_body.reset();
    expansion_counter = 0;
    for (MacroExpansion* x : active) delete x;
    active.clear();
}

bool macro_definition_open() { return collecting != Collecting::kNone; }

// Destroys the body, so no running expansion and no keyword entry may still use it. An unknown
// pointer is ignored.
void free_macro_body(MacroBody* body) {
    for (auto it = bodies.begin(); it != bodies.end(); ++it)
        if (it->get() == body) {
            bodies.erase(it);
            return;
        }
}

void directive_macro(const KeywordEntry&, std::string_view label) {
    if (std::isdigit(static_cast<unsigned char>(label[0]))) {
        record_error_now("bad symbol name: %.*s", label);
        scanner_skip_statement();
        return;
    }
    macro_target = nullptr;
    // Later passes collect with a null target: the body lines are swallowed without being stored
    // again. The same happens after a multiply defined name, whose first body stays in force.
    if (asm_state.pass == 0) {
        KeywordEntry* existing = find_keyword(label);
        KeywordEntry* entry = nullptr;
        if (!existing) {
            entry = add_keyword(label, 0, kKwMacro, nullptr);
        } else if (existing->flags & kKwMacro) {
            record_error_now("symbol %.*s multiply defined", label);
        } else {
            entry = redefine_as_macro(existing);
        }
        if (entry) {
            bodies.push_back(std::make_unique<MacroBody>());
            entry->macro = bodies.back().get();
            macro_target = entry->macro;
            read_parameters(macro_target->params);
        }
    }
    scanner_skip_statement();
    collecting = Collecting::kMacro;
    macro_nesting = 0;
}

void directive_repeat(const KeywordEntry& entry, std::string_view) {
    repeat_body = std::make_unique<MacroBody>();
    repeat_nesting = 0;
    if (entry.value == 0) {
        AsmExpression e;
        asm_parse_expression(e);
        if (!e.is_absolute()) {
            record_error("bad relocatable expression");
            e.value = 0;
        }
        // A negative count becomes 0. A count of 3 is stored as 7, and start_repeat_expansion gets
        // back (7 - 1) / 2 = 3; being positive, it cannot be taken for the -1 of a list.
        repeat_state = 2L * (e.value < 0 ? 0 : e.value) + 1;
    } else {
        read_parameters(repeat_body->params);
        scanner_skip_blanks();
        // Copied because the list is split only at the closing endr, when the scanner has moved on
        // to other lines.
        repeat_args = std::string(scanner_rest());
        scanner_skip_statement();
        repeat_state = -1;
    }
    collecting = Collecting::kRepeat;
}

// Nested blocks of the collected kind are counted and their lines stored, inner end line included.
// Only an end line met at depth 0 closes the body, and that line is not stored.
void collect_body_line(std::string_view line, const KeywordEntry* op) {
    bool is_macro = op && op->handler == directive_macro && (op->flags & kKwDirective);
    bool is_repeat = op && op->handler == directive_repeat && (op->flags & kKwDirective);
    bool is_endm = op && (op->flags & kKwEndsBody) && op->name == "endm";
    bool is_endr = op && (op->flags & kKwEndsBody) && op->name == "endr";
    bool is_position = op && (op->name == "#line" || op->name == ".sfile");
    if (collecting == Collecting::kMacro) {
        if (is_macro) ++macro_nesting;
        if (is_endm) {
            if (macro_nesting == 0) {
                collecting = Collecting::kNone;
                macro_target = nullptr;
                return;
            }
            --macro_nesting;
        }
        if (is_position) return;
        if (macro_target) macro_target->lines.emplace_back(line);
        return;
    }
    listing_set_not_listed();
    if (is_macro) {
        record_error("misplaced macro directive");
        return;
    }
    if (is_repeat) ++repeat_nesting;
    if (is_endr) {
        if (repeat_nesting == 0) {
            start_repeat_expansion();
            return;
        }
        --repeat_nesting;
    }
    if (is_position) return;
    repeat_body->lines.emplace_back(line);
}

// Starts a call by splitting the operands and pushing the expansion; its lines are read later
// through next_expansion_line. The body is borrowed from the keyword entry.
void start_expansion(KeywordEntry* macro, std::string_view operands, std::string_view suffix) {
    if (!macro->macro || !input_depth_available()) return;
    auto* x = new MacroExpansion;
    x->args = split_arguments(operands);
    x->body = macro->macro;
    if (!x->body) {
        delete x;
        return;
    }
    x->suffix = std::string(suffix);
    x->number = ++expansion_counter;
    x->cond_depth = cond_depth();
    x->saved_mlist = listing_mlist();
    active.push_back(x);
    push_expansion(x);
}

// The body is not owned here and has to outlive the expansion. No suffix is set, so \0 inserts
// nothing.
void start_builtin_expansion(MacroBody* body, std::vector<std::string> args) {
    auto* x = new MacroExpansion;
    x->args = std::move(args);
    x->body = body;
    x->number = ++expansion_counter;
    x->cond_depth = cond_depth();
    x->saved_mlist = listing_mlist();
    active.push_back(x);
    push_expansion(x);
}

bool next_expansion_line(MacroExpansion* x, std::string& out) {
    for (;;) {
        if (x->ended) return false;
        if (x->next_line < x->body->lines.size()) break;
        if (x->is_repeat && x->repetitions_left > 0) {
            if (x->body->lines.empty()) {
                // An empty body delivers nothing: count the other repetitions
                // at once instead of one by one (the count may be billions).
                expansion_counter += x->repetitions_left;
                x->repetitions_left = 0;
                return false;
            }
            --x->repetitions_left;
            begin_repetition(x);
            continue;
        }
        return false;
    }
    const std::string& line = x->body->lines[x->next_line++];
    // Lines skipped by a false condition are passed on unchanged, so their argument references
    // raise no errors.
    if (!cond_assembling()) out = line;
    else substitute(x, line, out);
    return true;
}

// Deletes `x`, so the caller must drop its pointer. The search finds it at whatever depth of
// `active` it stands.
void finish_expansion(MacroExpansion* x) {
    if (x->is_repeat) listing_set_mlist(x->saved_mlist);
    for (auto it = active.begin(); it != active.end(); ++it)
        if (*it == x) {
            active.erase(it);
            break;
        }
    delete x;
}

bool expansion_listed_as_outer_repeat() {
    return !active.empty() && active.back()->is_repeat && active.back()->outer;
}

void directive_mexit(const KeywordEntry&, std::string_view) {
    scanner_skip_statement();
    // The innermost macro expansion; repeats inside it end with it.
    int macro_at = -1;
    for (int i = int(active.size()) - 1; i >= 0; --i)
        if (!active[size_t(i)]->is_repeat) {
            macro_at = i;
            break;
        }
    if (macro_at < 0) {
        record_error("no macro in expansion");
        return;
    }
    if (!cond_unwind(active[size_t(macro_at)]->cond_depth)) record_error("bad if/endif balance");
    // The expansions are only marked here; each is deleted when finish_expansion is called for it.
    for (size_t i = size_t(macro_at); i < active.size(); ++i) active[i]->ended = true;
}

void directive_rexit(const KeywordEntry&, std::string_view) {
    scanner_skip_statement();
    // Only the innermost expansion counts: inside a macro called from a repeat, rexit is an error.
    if (active.empty() || !active.back()->is_repeat) {
        record_error("no repeat in expansion");
        return;
    }
    if (!cond_unwind(active.back()->cond_depth)) record_error("bad if/endif balance");
    active.back()->ended = true;
}
