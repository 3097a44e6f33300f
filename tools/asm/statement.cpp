// Statement processor: splits off the label, finds the operation, defines the
// label, dispatches and finishes the statement.
#include "tools/asm/statement.h"

#include <algorithm>

#include "tools/asm/ascii.h"
#include "tools/asm/assembler.h"
#include "tools/asm/conditionals.h"
#include "tools/asm/debug_records.h"
#include "tools/asm/diagnostics.h"
#include "tools/asm/directives.h"
#include "tools/asm/encoder_host.h"
#include "tools/asm/keywords.h"
#include "tools/asm/lexer.h"
#include "tools/asm/listing.h"
#include "tools/asm/macros.h"
#include "tools/asm/pass_replay.h"
#include "tools/asm/sections.h"
#include "tools/asm/sizing_forecast.h"
#include "tools/asm/source_input.h"
#include "tools/asm/symbols.h"

namespace {

// Splits one input line into label, operation and operands, then carries it out through a
// directive handler, the macro expander or the instruction encoder. While a macro body is
// collected or a conditional is false, the line is still split, but then only stored or skipped,
// and its label is not defined. Otherwise a label is normally defined before its operation runs,
// so it gets the location in front of what the operation emits. The last label and its location
// are shared state between define_label and size_last_label, cleared at the start of a pass.
AsmSymbol* the_last_label = nullptr;
uint32_t last_label_location = 0;
// Holds for one line: process_statement takes the mark and clears it.
bool escape_seen = false;

// Reads a name at `pos` of `line`; with `escapes`, "\x" pairs belong to the name.
std::string_view read_name(std::string_view line, size_t& pos, bool escapes) {
    size_t start = pos;
    if (!escapes) {
        // Read in a local: a store to `pos` could change the characters for
        // all the compiler knows.
        size_t at = pos;
        if (at < line.size() && (ascii_name_start(line[at]) || ascii_digit(line[at]))) {
            ++at;
            while (at < line.size() && ascii_name_char(line[at])) ++at;
        }
        pos = at;
        return line.substr(start, at - start);
    }
    auto accept_escape = [&]() {
        if (escapes && pos + 1 < line.size() && line[pos] == '\\') {
            pos += 2;
            return true;
        }
        return false;
    };
    if (pos < line.size() && (ascii_name_start(line[pos]) || ascii_digit(line[pos]) ||
                              accept_escape())) {
        // The condition may already have consumed a leading escape: for "\1abc" pos is now 2 and
        // must stay, while for "abc" it is still 0 and the first character is stepped over here.
        if (pos == start) ++pos;
        for (;;) {
            if (pos < line.size() && ascii_name_char(line[pos])) ++pos;
            else if (!accept_escape()) break;
        }
    }
    return line.substr(start, pos - start);
}

void skip_blanks(std::string_view line, size_t& pos) {
    size_t at = pos;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    pos = at;
}

// True for ".1x", false for ".x" and for "." alone. Such a label does not open a new local scope.
bool dot_digit_name(std::string_view name) {
    return name.size() >= 2 && name[0] == '.' && ascii_digit(name[1]);
}

void define_label(std::string_view name, bool make_public) {
    if (name.size() > 255) record_error("name too long");
    AsmSymbol* s = find_symbol(name);
    if (s->state & kStateReserved) {
        record_error_now("bad symbol name: %.*s", name);
        return;
    }
    // Only pass 0 takes a defined symbol for a duplicate; a later pass meets its labels again and
    // compares their values below. The -1 marks the symbol so that the listing pass reports its
    // definitions, the first one included.
    if (asm_state.pass == 0 && s->defined()) {
        record_error_now("symbol %.*s multiply defined", name);
        s->definition_line = -1;
        return;
    }
    if (asm_state.listing_pass && s->definition_line == -1 && !(s->state & kStateLocal)) {
        record_error("symbol %.*s multiply defined", name);
    }
    if (!s->defined()) {
        if (!s->file) s->file = shared_file_name(diagnostic_file_name());
        // For a local label definition_line already holds its scope, set by find_symbol, so no
        // line number is stored over it.
        if (!(s->state & kStateLocal)) s->definition_line = diagnostic_line_number();
        s->global_line = long(asm_state.global_line);
    }
    AsmSection* sec = current_section();
    s->flags |= kSymDefined;
    if (sec->attributes & kSecCode) s->flags |= kSymCode;
    if (sec->attributes & kSecLong) s->flags |= kSymLong;
    if (sec->attributes & kSecBit) s->flags |= kSymBit;
    if (sec->attributes & kSecZpage) s->flags |= kSymZpage;
    if (make_public) s->flags |= kSymPublic;
    // An ordinary label starts a new scope for the numbered local labels, so 1$ before it and 1$
    // after it are two symbols. This comes after find_symbol, which looks names up in the scope
    // current at that time.
    if (!(s->state & kStateLocal) && !dot_digit_name(name)) open_local_scope();
    int section = 0;
    if (sec->attributes & kSecAbs) {
        s->flags |= kSymAbsolute;
    } else {
        section = sec->number;
        if (sec->state & kSecStateDebug) s->state |= kStateDebugSection;
    }
    int32_t value = int32_t(sec->here());
    s->position = !in_offset_block();
    if (s->position && forecast_recording()) forecast_label(s, sec, sec->here());
    if (s->position && replay_recording()) replay_label(s);
    // Must run before the new value is stored, because it compares with the one from the pass
    // before: a label that was at 16 and is now at 14 asks for another pass. After pass 1 an error
    // count above zero stops these requests.
    if (asm_state.pass > 0 && (asm_state.error_count == 0 || asm_state.pass == 1) &&
        (value != s->value || section != s->section))
        request_another_pass();
    s->value = value;
    s->section = section;
    the_last_label = s;
    last_label_location = sec->location;
}

}  // namespace

AsmSymbol* last_label() { return the_last_label; }
void forget_last_label() { the_last_label = nullptr; }
void start_pass_statements() {
    the_last_label = nullptr;
    escape_seen = false;
}
void set_escape_seen() { escape_seen = true; }

// Measures with the current section, so it has to run before the section changes. A label at
// location 32 with the section now at 44 gets size 12.
void size_last_label() {
    if (!the_last_label || !asm_options.line_debug) return;
    AsmSection* sec = current_section();
    the_last_label->size = sec->location - last_label_location;
}

namespace {

// Tells the sizing forecast, at the statement's end, what kind of statement
// parsed its values.
struct StatementForecast {
    bool data = false;
    bool instruction = false;
    // As a destructor it runs at each return of process_statement, so early exits report too, with
    // both flags false.
    ~StatementForecast() {
        if (forecast_recording()) forecast_statement_end(data, instruction);
    }
};

}  // namespace

// The order of the tests matters: verilog text and old-syntax star lines leave first, then body
// collection, then skipping, and only what remains is executed.
void process_statement(std::string_view line) {
    StatementForecast forecast;
    // The escape of this line was seen while the expansion produced it.
    bool escaped = escape_seen;
    escape_seen = false;
    scanner_set_line(line, 0);
    listing_begin_line(line);
    // Taken before the statement runs, since a handler may change the section. finish also asks
    // afterwards, so a line that enters or leaves a debug section counts as a debug line.
    bool in_debug_section = current_section()->state & kSecStateDebug;
    bool listed_in_debug = false;  // the xref family lists even in debug sections
    bool skipping = !cond_assembling();
    bool defining = macro_definition_open();

    auto finish = [&](bool check_end) {
        // Asks the conditional state anew: when the statement itself turned assembling off, the
        // rest of its line is not checked.
        if (check_end && cond_assembling()) {
            if (!scanner_at_end()) record_error("bad comment delimiter");
        }
        if (!listed_in_debug && (in_debug_section || (current_section()->state & kSecStateDebug)))
            listing_debug_line();
        listing_end_statement();
    };

    if (!asm_options.verilog_file.empty() && !line.empty() && line[0] == '&') {
        if (!skipping && !defining) verilog_write_text(std::string_view(line).substr(1));
        listing_end_statement();
        return;
    }
    if (asm_options.old_syntax && !line.empty() && line[0] == '*' && !defining) {
        finish(false);
        return;
    }

    size_t pos = 0;
    skip_blanks(line, pos);
    std::string_view label;
    bool colon_label = false;
    std::string_view op;
    // Lines not executed can still hold macro escapes, so "lab\1:" has to be read as one name for
    // the operation behind it to be found. In an executed line a backslash ends the name.
    bool escapes = skipping || defining;
    if (pos < line.size() && (line[pos] == '#' || line[pos] == '-')) {
        size_t start = pos++;
        read_name(line, pos, escapes);
        op = std::string_view(line).substr(start, pos - start);
    } else {
        size_t name_start = pos;
        std::string_view name = read_name(line, pos, escapes);
        if (name.empty()) {
            if (defining) {
                collect_body_line(line, nullptr);
                listing_end_statement();
                return;
            }
            if (skipping) {
                listing_skipped_line();
                listing_end_statement();
                return;
            }
            scanner_set_position(pos);
            finish(true);
            return;
        }
        // Looks ahead in a copy, so that pos stays right behind the name when no colon follows.
        // Blanks before the colon are accepted.
        size_t after = pos;
        skip_blanks(line, after);
        if (after < line.size() && line[after] == ':') {
            label = name;
            colon_label = true;
            pos = after + 1;
        } else if (asm_options.old_syntax && name_start == 0) {
            // In the old syntax a name in column 0 is a label even without a colon, and an
            // indented one is the operation. Since colon_label stays false, label_public does not
            // apply to it.
            label = name;
        } else {
            op = name;
        }
        if (!label.empty()) {
            skip_blanks(line, pos);
            size_t op_start = pos;
            if (pos < line.size() && (line[pos] == '#' || line[pos] == '-')) ++pos;
            read_name(line, pos, escapes);
            op = std::string_view(line).substr(op_start, pos - op_start);
        }
    }

    // Operation lookup, with the size suffix of the name.
    KeywordEntry* entry = nullptr;
    // Room for two characters and the closing zero, which ends the string_view built from it. Only
    // a macro expansion receives the suffix.
    char suffix[3] = {0, 0, 0};
    if (!op.empty()) {
        size_t n = op.size();
        if (n >= 2 && op[n - 2] == '.') {
            KeywordEntry* stem = find_keyword(op.substr(0, n - 2), escaped);
            // A directive is looked up under its full name, suffix included, and leaves suffix
            // empty. For a macro m, "m.b" finds m with suffix "b"; if the stem is unknown, the
            // full name is tried as well.
            if (stem && (stem->flags & kKwDirective)) {
                entry = find_keyword(op, escaped);
            } else {
                entry = stem;
                suffix[0] = op[n - 1];
                if (!stem) entry = find_keyword(op, escaped);
            }
        } else if (n >= 3 && op[n - 3] == '.') {
            entry = find_keyword(op.substr(0, n - 3), escaped);
            suffix[0] = op[n - 2];
            suffix[1] = op[n - 1];
            if (!entry) entry = find_keyword(op, escaped);
        } else {
            entry = find_keyword(op, escaped);
        }
    }

    if (defining) {
        collect_body_line(line, entry);
        listing_end_statement();
        return;
    }
    if (skipping) {
        // Conditional directives must run even in skipped lines, or the skipped part could not
        // find its end. The label is handed over but not defined.
        if (entry && (entry->flags & kKwConditional)) {
            scanner_set_position(pos);
            entry->handler(*entry, label);
        }
        listing_skipped_line();
        listing_end_statement();
        return;
    }
    if (!op.empty() && !entry) {
        // The label is defined in spite of the unknown operation, so that references to it do not
        // fail as well.
        if (!label.empty()) define_label(label, colon_label && asm_options.label_public);
        record_error_now("unknown instruction %.*s", op);
        scanner_skip_statement();
        finish(false);
        return;
    }

    bool label_operand = entry && (entry->flags & kKwLabelOperand);
    bool is_section = entry && entry->handler == directive_section;
    // For these directives the label is an operand: the handler receives it, and it must not
    // become a symbol at the current location here.
    if (!label.empty() && !label_operand && !is_section)
        define_label(label, colon_label && asm_options.label_public);

    scanner_set_position(pos);
    if (!entry) {
        finish(true);
        return;
    }
    if ((entry->flags & kKwNotListed) || ((entry->flags & kKwConditional)) ||
        (entry->flags & kKwDebug))
        listing_mark_kind_suppressed(entry->flags);
    if (label_operand && label.empty()) {
        record_error_now("missing label");
        scanner_skip_statement();
        finish(false);
        return;
    }
    if (entry->flags & kKwMacro) {
        // The rest of the line is taken before the scanner skips it. It belongs to the macro, so
        // finish must not check it as leftover text.
        std::string_view rest = scanner_rest();
        start_expansion(entry, rest, std::string_view(suffix));
        scanner_skip_statement();
        finish(false);
        return;
    }
    if (entry->flags & kKwInstruction) {
        forecast.instruction = true;
        end_offset_block();
        if (asm_options.line_debug) debug_line_record();
        std::string_view rest = scanner_rest();
        size_t used = assemble_instruction(*entry, rest);
        // The encoder returns how many characters it used. The bound keeps the scanner within the
        // line: with 10 characters left and 12 reported, it moves 10. What remains is checked by
        // finish.
        scanner_set_position(scanner_position() + std::min(used, rest.size()));
        finish(true);
        return;
    }
    // Set before the handler runs, because finish reads it.
    listed_in_debug = entry->handler == directive_xref;
    forecast.data = entry->handler == directive_dc || entry->handler == directive_dcb;
    entry->handler(*entry, label);
    finish(true);
}
