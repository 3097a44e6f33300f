/*
 * Carries out preprocessor directives and decides which source lines are handed on.
 * next_expanded_line reads and scans logical lines until process_line accepts one; process_line
 * dispatches "#" lines through a handler table, drops text in skipped regions and expands macros
 * in the rest. The handlers share a stack of open conditionals, whose top alone tells whether text
 * is active, and an asm mode that turns lines into asm text. Conditions are evaluated by lending
 * their tokens to the expression parser as a temporary source, which must be ended again before
 * normal scanning goes on.
 */
#include "tools/parser/directives.h"

#include <cctype>
#include <deque>
#include <string>
#include <vector>

#include "tools/parser/constant_expression.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/macros.h"
#include "tools/parser/pragmas.h"
#include "tools/parser/scanner.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"

namespace {

// One open conditional. Kind 'I' is a group whose later branches may still be chosen, and 'E' is
// the #else of such a group. The lower-case 'i' and 'e' mark a group with nothing more to take,
// because it lies in a skipped region or an earlier branch was taken before an #elif. The position
// is that of the latest branch directive.
struct ConditionalRecord {
    const std::string* file = nullptr;
    int32_t line = 0;
    char kind = 'I';
    bool taken = false;
};

std::vector<ConditionalRecord> conditionals;  // back() is the innermost
// 0 outside a block, 1 when a block has begun but has delivered no line, 2 after its first line.
int asm_mode = 0;
// May be empty, in which case identifiers in conditions count as 0. reset_directives leaves it
// installed.
std::function<std::optional<long>(std::string_view)> enumeration_lookup;

DiagnosticPosition at_token(const PpToken& t) {
    return DiagnosticPosition{t.line, t.column, int(t.text.size())};
}

void error_at(const PpToken& t, std::string_view text) { report_diagnostic_at(at_token(t), text); }

// The tokens after index `from` (the operands of a directive), with the end-of-line token.
PpList operands(const PpList& tokens, size_t from) {
    // The clamp to the last index keeps the end-of-line token even when the directive has no
    // operands. The list must not be empty, since size() - 1 would wrap.
    return PpList(tokens.begin() + long(std::min(from, tokens.size() - 1)), tokens.end());
}

// An index past the end counts as the end too, so handlers can test any operand position before
// they read it.
bool at_end(const PpList& list, size_t i) {
    return i >= list.size() || list[i].kind == PP_END_OF_LINE;
}

void check_no_more(const PpList& list, size_t i) {
    if (parser_settings.sa && !at_end(list, i)) error_at(list[i], "unexpected token");
}

void open_record(char kind, bool taken) {
    conditionals.push_back(
        ConditionalRecord{intern_file_name(current_source_name()), current_line(), kind, taken});
}

// Evaluates an #if or #elif operand; reports with `what` ("#if" or "#elif").
bool evaluate_condition(PpList list, const PpToken& at, std::string_view what) {
    // Runs before the loop below, which turns the identifiers still left into numbers.
    expand_macros(list, 1);
    PpList prepared;
    const bool sa = parser_settings.sa;
    for (size_t i = 0; i < list.size(); ++i) {
        PpToken t = list[i];
        // The end of the line becomes a ";" of kind 3, a token the expression parser can stop at;
        // the check after parsing relies on that kind.
        if (t.kind == PP_END_OF_LINE) {
            t.kind = 3;
            t.text = ";";
            prepared.push_back(t);
            break;
        }
        if (t.kind == PP_IDENTIFIER) {
            // The group after sizeof is copied as it stands, because a type name inside it would
            // otherwise be replaced by 0.
            if (!sa && t.text == "sizeof" && i + 1 < list.size() && list[i + 1].kind == 10) {
                int depth = 0;
                for (; i < list.size() && list[i].kind != PP_END_OF_LINE; ++i) {
                    prepared.push_back(list[i]);
                    if (list[i].kind == 10) ++depth;
                    if (list[i].kind == 11 && --depth == 0) break;
                }
                // The group was not closed on this line. Stepping back lets the outer loop's
                // increment land on the end-of-line token, which still has to become the ";".
                if (i < list.size() && list[i].kind == PP_END_OF_LINE) --i;
                continue;
            }
            std::optional<long> value;
            // An identifier takes the value of a visible enumeration constant, or 0 when there is
            // none; under sa it is 0 in each case.
            if (!sa && enumeration_lookup) value = enumeration_lookup(t.text);
            t.kind = PP_NUMBER;
            t.text = value ? std::to_string(*value) : "0";
            if (value && *value < 0) {
                // A negative constant is its minus and its magnitude.
                auto push = [&](uint16_t kind, std::string text) {
                    PpToken part = t;
                    part.kind = kind;
                    part.text = std::move(text);
                    prepared.push_back(std::move(part));
                };
                push(T_LPAREN, "(");
                push(T_MINUS, "-");
                // The unsigned subtraction gives the magnitude even of the most negative long,
                // whose signed negation would overflow. A constant of -5 becomes the tokens ( - 5
                // ), and the parentheses keep it one operand.
                push(PP_NUMBER, std::to_string(0UL - static_cast<unsigned long>(*value)));
                push(T_RPAREN, ")");
                continue;
            }
        }
        prepared.push_back(t);
    }
    // C computes #if in long and unsigned long (int is 16 bits here).
    switch_token_source(std::move(prepared));
    // Switched on just for this parse and cleared on success and failure alike, so ordinary
    // constants keep their int type.
    set_long_int_constants(true);
    int32_t value = 0;
    bool ok = parse_constant_expression(value, 2);
    set_long_int_constants(false);
    uint16_t stop = end_token_source();
    if (!ok) {
        error_at(at, std::string("bad ") + std::string(what) + " expression");
        return false;
    }
    // The parser must have stopped at the ";" put in above. In "#if 1 2" it stops at the 2, so the
    // condition is reported as incomplete and counts as false.
    if (stop != 3) {
        error_at(at, std::string("incomplete ") + std::string(what) + " expression");
        return false;
    }
    return value != 0;
}

void do_if(const PpList& t, const PpToken& at) {
    // In a skipped region the operand is not evaluated, so errors in it go unreported. The record
    // is still pushed, so that the matching #endif does not close an outer conditional.
    if (!is_active()) {
        open_record('i', false);
        return;
    }
    bool taken = evaluate_condition(operands(t, 0), at, "#if");
    open_record('I', taken);
}

void do_ifdef(const PpList& t, const PpToken& at, bool want_defined) {
    if (!is_active()) {
        open_record('i', false);
        return;
    }
    bool taken = false;
    if (at_end(t, 0) || t[0].kind != PP_IDENTIFIER) {
        error_at(at, want_defined ? "bad #ifdef syntax" : "bad #ifndef syntax");
    } else {
        bool defined = find_macro(t[0].text) || special_name_kind(t[0].text) != 0;
        taken = defined == want_defined;
        check_no_more(t, 1);
    }
    // Also reached after a syntax error, with taken false, so that the #endif finds its record; an
    // #else of that group then becomes active.
    open_record('I', taken);
}

void do_else(const PpList& t, const PpToken& at) {
    if (conditionals.empty() || conditionals.back().kind == 'E' || conditionals.back().kind == 'e') {
        error_at(at, "bad #else");
        return;
    }
    ConditionalRecord& r = conditionals.back();
    // The inversion is right only for 'I': there, taken false means that no branch so far was
    // chosen. After "#if 1" and an #elif the kind is 'i', so the #else stays skipped although
    // taken is false.
    if (r.kind == 'I') {
        r.kind = 'E';
        r.taken = !r.taken;
    } else {
        r.kind = 'e';
        r.taken = false;
    }
    r.file = intern_file_name(current_source_name());
    r.line = current_line();
    check_no_more(t, 0);
}

void do_elif(const PpList& t, const PpToken& at) {
    if (conditionals.empty() || conditionals.back().kind == 'E' || conditionals.back().kind == 'e') {
        error_at(at, "bad #else");
        return;
    }
    ConditionalRecord& r = conditionals.back();
    if (r.kind == 'I') {
        // A taken branch closes the group: this condition is not evaluated, and 'i' keeps later
        // branches from being chosen. With "#if 0", "#elif 1", "#elif 1" the first #elif is taken
        // and the second ends it.
        if (r.taken) {
            r.kind = 'i';
            r.taken = false;
        } else {
            r.taken = evaluate_condition(operands(t, 0), at, "#elif");
        }
    }
    // The position moves here in all cases, also when the condition was not evaluated.
    ConditionalRecord& again = conditionals.back();
    again.file = intern_file_name(current_source_name());
    again.line = current_line();
}

void do_endif(const PpList& t, const PpToken& at) {
    if (conditionals.empty()) {
        error_at(at, "bad #endif");
        return;
    }
    // Activity falls back to the enclosing record, or to active when the stack is empty.
    conditionals.pop_back();
    check_no_more(t, 0);
}

void do_include(const PpList& given, const PpToken& at) {
    PpList t = given;
    // A quoted or bracketed name is used as written; other operands are expanded first, so a macro
    // may supply the name.
    if (!at_end(t, 0) && t[0].kind != 75 && t[0].kind != PP_STRING) expand_macros(t, 1);
    std::string name;
    if (!at_end(t, 0) && t[0].kind == PP_STRING) {
        const std::string& s = t[0].text;
        // Skips the opening quote, and an L before it. For "a.h" with its quotes, 5 characters,
        // begin is 1 and 3 characters are taken. Escapes are not decoded here, unlike in #line.
        size_t begin = s[0] == 'L' ? 2 : 1;
        name = s.substr(begin, s.size() >= begin + 1 ? s.size() - begin - 1 : 0);
    } else if (!at_end(t, 0) && t[0].kind == 75) {
        // Joins the token texts without the space between them, so "< a.h >" names a.h.
        size_t i = 1;
        while (!at_end(t, i) && t[i].kind != 77) name += t[i++].text;
        if (at_end(t, i)) {
            error_at(at, "missing '>' in #include");
            return;
        }
    } else {
        error_at(at, "bad #include syntax");
        return;
    }
    if (name.empty()) {
        error_at(at, "missing file name in #include");
        return;
    }
    if (name.size() >= kDirectiveBufferSize) {
        // The cut to 40 characters is made here because format_message ignores the precision.
        error_at(at, format_message("path too long: %.*s...", std::string_view(name).substr(0, 40)));
        return;
    }
    DiagnosticPosition where = at_token(at);
    open_source_file(name, true, &where);
}

void define_tokens(const PpList& t, const PpToken& at) {
    if (at_end(t, 0) || t[0].kind != PP_IDENTIFIER) {
        error_at(at, "bad #define syntax");
        return;
    }
    const std::string& name = t[0].text;
    if (special_name_kind(name) != 0) {
        error_at(t[0], format_message("can't redefine macro %.*s", name));
        return;
    }
    // Repeating an identical definition is accepted silently. In each case the existing macro
    // stays as it was, and enter_macro is reached only for a new name.
    if (MacroDefinition* existing = find_macro(name)) {
        MacroDefinition fresh;
        if (!parse_macro_definition(t, fresh)) return;
        if (!same_macro_definition(*existing, fresh))
            error_at(t[0], format_message("can't redefine macro %.*s", name));
        return;
    }
    enter_macro(t);
}

void do_undef(const PpList& t, const PpToken& at) {
    if (at_end(t, 0) || t[0].kind != PP_IDENTIFIER) {
        error_at(at, "bad #undef syntax");
        return;
    }
    if (special_name_kind(t[0].text) != 0) {
        error_at(t[0], format_message("can't undef macro %.*s", t[0].text));
        return;
    }
    undefine_macro(t[0].text);
    check_no_more(t, 1);
}

void do_line(const PpList& given, const PpToken& at) {
    PpList t = given;
    expand_macros(t, 1);
    if (at_end(t, 0) || t[0].kind != PP_NUMBER) {
        error_at(at, "missing line number");
        return;
    }
    // A change in the count shows that convert_number reported an error of its own.
    long errors_before = error_count();
    NumberValue v = convert_number(t[0].text);
    // A line number is a positive int (the counters hold no more).
    if (v.code > T_ULONG_CONST || error_count() != errors_before || v.value > uint32_t(INT32_MAX)) {
        error_at(t[0], "invalid line number");
        return;
    }
    // Stays empty when no name is given. An operand that is not a string is reported, but the line
    // number still takes effect.
    std::string name;
    if (!at_end(t, 1)) {
        if (t[1].kind != PP_STRING) {
            error_at(t[1], "string constant expected");
        } else {
            const std::string& s = t[1].text;
            size_t begin = s[0] == 'L' ? 2 : 1;
            name = decode_escapes(std::string_view(s).substr(begin, s.size() - begin - 1));
        }
    }
    set_line_override(int32_t(v.value), name);
}

void do_error(const PpList& t, const PpToken&) {
    std::string text;
    for (size_t i = 0; !at_end(t, i); ++i) {
        // Rebuilds the line with its original spacing, without macro expansion; the space before
        // the first token is dropped.
        if (i > 0) text += t[i].space;
        text += t[i].text;
    }
    if (text.size() >= kDirectiveBufferSize) text.resize(kDirectiveBufferSize - 1);
    // Column -1 gives the message a line but no token position.
    report_diagnostic_at(DiagnosticPosition{current_line(), -1, 0}, text);
}

using Handler = void (*)(const PpList&, const PpToken&);

struct Directive {
    const char* name;
    Handler handler;
    bool conditional;  // acts in skipped regions too
};

void do_define(const PpList& t, const PpToken& at) { define_tokens(t, at); }
void do_ifdef_yes(const PpList& t, const PpToken& at) { do_ifdef(t, at, true); }
void do_ifndef(const PpList& t, const PpToken& at) { do_ifdef(t, at, false); }
void do_asm(const PpList&, const PpToken& at) { begin_asm_block(at); }
void do_endasm(const PpList&, const PpToken& at) { end_asm_block(at); }
void do_pragma(const PpList& t, const PpToken&) { handle_pragma(t); }

// Names are unique, so the order does not affect dispatch; directive_names returns them in this
// order.
const Directive kDirectives[14] = {
    {"if", do_if, true},         {"asm", do_asm, false},       {"else", do_else, true},
    {"elif", do_elif, true},     {"line", do_line, false},     {"endif", do_endif, true},
    {"error", do_error, false},  {"undef", do_undef, false},   {"ifdef", do_ifdef_yes, true},
    {"define", do_define, false}, {"endasm", do_endasm, false}, {"ifndef", do_ifndef, true},
    {"pragma", do_pragma, false}, {"include", do_include, false},
};

// Carries out a directive line (tokens[0] is "#"). Returns true when the line
// is handed on unchanged (an active #pragma under -e).
bool run_directive(PpList& tokens) {
    // A "#" alone on its line is accepted and does nothing.
    if (tokens.size() < 2 || tokens[1].kind == PP_END_OF_LINE) return false;
    if (tokens[1].kind != PP_IDENTIFIER) {
        if (is_active()) error_at(tokens[1], "bad # syntax");
        return false;
    }
    // A comment still open at the end of the line joins the following lines.
    while (comment_open()) {
        LogicalLine more;
        if (!read_logical_line(true, more)) break;
        PpList extra = scan_pp_tokens(more);
        // The old end-of-line token is removed and its space moves to the first new token, so
        // spacing across the join survives. The added tokens bring their own end-of-line token,
        // which the operand checks need.
        std::string carried = tokens.back().space;
        tokens.pop_back();
        extra.front().space = carried + extra.front().space;
        for (PpToken& e : extra) tokens.push_back(std::move(e));
    }
    const std::string word = tokens[1].text;
    const Directive* found = nullptr;
    for (const Directive& d : kDirectives)
        if (word == d.name) found = &d;
    if (!found) {
        if (is_active()) error_at(tokens[1], format_message("bad # directive: %.*s", word));
        return false;
    }
    // Skipped regions ignore the other directives silently, but conditional ones must still run to
    // keep the nesting right.
    if (!found->conditional && !is_active()) return false;
    if (word == "pragma" && parser_settings.e) {
        bool asm_word = tokens.size() > 2 && tokens[2].kind == PP_IDENTIFIER &&
                        (tokens[2].text == "asm" || tokens[2].text == "endasm");
        if (!asm_word) return true;
    }
    PpList rest = operands(tokens, 2);
    PpToken at = tokens[1];
    at.space.clear();
    found->handler(rest, at);
    return false;
}

}  // namespace

std::vector<std::string_view> directive_names() {
    std::vector<std::string_view> names;
    for (const Directive& d : kDirectives) names.push_back(d.name);
    return names;
}

// The top record is enough: one opened inside a skipped region starts with taken false, and its
// kind 'i' prevents a later branch from changing that.
bool is_active() { return conditionals.empty() || conditionals.back().taken; }
bool in_asm_block() { return asm_mode != 0; }

void begin_asm_block(const PpToken& at) {
    if (asm_mode != 0)
        error_at(at, "bad #asm directive");
    // Set even after the error, so a nested begin restarts the block and the next line is marked
    // as its first.
    asm_mode = 1;
}

void end_asm_block(const PpToken& at) {
    if (asm_mode == 0)
        error_at(at, "bad #endasm directive");
    asm_mode = 0;
}

// Returns true when the tokens are to be handed on, and false when the line was consumed or
// skipped. Plain "#" lines are dispatched before the activity test, since #else and #endif must
// work in skipped regions.
bool process_line(PpList& tokens) {
    if (tokens.empty()) return false;
    if (tokens[0].kind == PP_HASH) return run_directive(tokens);
    if (!is_active()) return false;
    // Inside an asm block macros are expanded only under ad.
    if (asm_mode == 0 || parser_settings.ad) expand_macros(tokens, 0);
    if (tokens.empty()) return false;
    // Tested after expansion, so the token may also come first through a macro. The activity test
    // has already passed, so a line of this form has no effect in a skipped region.
    if (tokens[0].kind == PP_BACKSLASH_HASH) {
        tokens[0].kind = PP_HASH;
        tokens[0].text = "#";
        return run_directive(tokens);
    }
    if (asm_mode != 0) {
        // The end-of-line token is changed too. The first line of a block is flagged once, and the
        // move to mode 2 prevents a second flag.
        for (PpToken& t : tokens) t.kind = PP_ASM_TEXT;
        if (asm_mode == 1) {
            tokens[0].asm_first_line = true;
            asm_mode = 2;
        }
    }
    return true;
}

// Loops over lines that yield nothing, such as directives and skipped text. At the end of input it
// returns false and leaves out unchanged.
bool next_expanded_line(PpList& out) {
    while (true) {
        LogicalLine line;
        if (!read_logical_line(false, line)) return false;
        PpList tokens = scan_pp_tokens(line);
        if (process_line(tokens)) {
            out = std::move(tokens);
            return true;
        }
    }
}

// Rewrites the option as #define operands: "N=5" becomes "N 5", "N" becomes "N 1", and "N=" gives
// an empty body. The name ends at the first character that is not alphanumeric or "_", so "F(x)=x"
// is rejected.
void define_from_option(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && (std::isalnum(static_cast<unsigned char>(text[n])) || text[n] == '_')) ++n;
    std::string definition(text.substr(0, n));
    if (n < text.size()) {
        if (text[n] != '=') {
            report_diagnostic("bad symbol definition");
            return;
        }
        definition += ' ';
        definition += text.substr(n + 1);
    } else {
        if (definition.size() + 2 >= kDirectiveBufferSize) {
            report_diagnostic("bad symbol definition");
            return;
        }
        definition += " 1";
    }
    PpList tokens = scan_text_tokens(definition, 0, nullptr);
    PpToken at;
    define_tokens(tokens, at);
}

// Reports just the innermost open conditional, at its latest branch directive. The stored file
// name is passed along because the current file may be a different one by then.
void report_open_conditional() {
    if (conditionals.empty()) return;
    const ConditionalRecord& r = conditionals.back();
    report_diagnostic_at(DiagnosticPosition{r.line, -1, 0, r.file}, "missing #endif directive");
}

void set_enumeration_lookup(std::function<std::optional<long>(std::string_view)> lookup) {
    enumeration_lookup = std::move(lookup);
}

void reset_directives() {
    conditionals.clear();
    asm_mode = 0;
}
