// Conditional assembly frames and the if/else/endif directives.
#include "tools/asm/conditionals.h"

#include <vector>

#include "tools/asm/diagnostics.h"
#include "tools/asm/directives.h"
#include "tools/asm/expression.h"
#include "tools/asm/keywords.h"
#include "tools/asm/lexer.h"
#include "tools/asm/symbols.h"
#include "tools/asm/assembler.h"

namespace {

// Keeps the stack of nested conditional blocks whose top entry decides whether statements are
// assembled. directive_if pushes a frame, directive_else inverts the top one and directive_endif
// pops it. An if met inside skipped text still pushes a frame, with a lowercase kind and a false
// value, so that its own else and endif pair up without switching assembly back on. The stack is
// shared by the whole file and is emptied at the start and the end of a pass, so no frame carries
// over into the next one.
struct Frame {
    char kind;   // 'I', 'i', 'E', 'e'
    bool value;
};
std::vector<Frame> frames;

bool earlier_definition(AsmSymbol* s) {
    // A symbol stays defined from one pass to the next, so defined() alone would turn true in pass
    // 1 for a definition further down. Comparing global lines gives the same answer in each pass.
    if (!s->defined()) s->state |= kStateAskedFor;
    return s->defined() && s->global_line < asm_state.global_line;
}

bool evaluate(int kind) {
    if (kind == 8 || kind == 9) {
        int t = asm_read_token();
        bool result = false;
        if (t == kTokSymbol) {
            result = earlier_definition(asm_token.symbol);
        } else {
            record_error("missing string");
            asm_unread_token(t);
        }
        return kind == 9 ? !result : result;
    }
    if (kind == 6 || kind == 7) {
        int t = asm_read_token();
        if (t != kTokString) {
            record_error("missing string");
            asm_unread_token(t);
            return false;
        }
        // Copied because reading the second string overwrites asm_token.
        std::string first = asm_token.text;
        if (!asm_expect_token(kTokComma)) return false;
        t = asm_read_token();
        if (t != kTokString) {
            record_error("missing string");
            asm_unread_token(t);
            return false;
        }
        bool equal = first == asm_token.text;
        return kind == 7 ? !equal : equal;
    }
    // Kinds 0 to 5 compare one absolute value with zero: a value of 0 makes kinds 1, 3 and 5 true.
    AsmExpression e;
    asm_parse_expression(e);
    if (!e.is_absolute()) {
        record_error("relocatable expression not allowed");
        return false;
    }
    switch (kind) {
        case 0: return e.value != 0;
        case 1: return e.value == 0;
        case 2: return e.value < 0;
        case 3: return e.value <= 0;
        case 4: return e.value > 0;
        case 5: return e.value >= 0;
        default: return false;
    }
}

}  // namespace

bool cond_assembling() { return frames.empty() || frames.back().value; }
void start_pass_conditionals() { frames.clear(); }
size_t cond_depth() { return frames.size(); }

void end_pass_conditionals() {
    if (!frames.empty()) {
        record_error("unclosed if");
        report_error(false);
    }
    frames.clear();
}

bool cond_unwind(size_t depth) {
    if (frames.size() < depth) return false;
    frames.resize(depth);
    return true;
}

void directive_if(const KeywordEntry& entry, std::string_view) {
    if (!cond_assembling()) {
        // The condition is skipped unevaluated, so it can neither report errors nor touch symbols.
        frames.push_back({'i', false});
        scanner_skip_statement();
        return;
    }
    bool value = evaluate(entry.value);
    frames.push_back({'I', value});
}

void directive_else(const KeywordEntry&, std::string_view) {
    if (frames.empty() || frames.back().kind == 'E' || frames.back().kind == 'e') {
        record_error("bad else");
        return;
    }
    Frame& f = frames.back();
    if (f.kind == 'I') {
        f.kind = 'E';
        f.value = !f.value;
    } else {
        f.kind = 'e';
    }
}

void directive_endif(const KeywordEntry&, std::string_view) {
    if (frames.empty()) {
        record_error("bad endif");
        return;
    }
    frames.pop_back();
}
