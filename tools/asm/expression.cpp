// Expression evaluator: precedence climbing over the scanner's tokens, with
// the relocation rules of relocatable operands.
#include "tools/asm/expression.h"

#include "tools/asm/ascii.h"
#include "tools/asm/assembler.h"
#include "tools/asm/diagnostics.h"
#include "tools/asm/lexer.h"
#include "tools/asm/sections.h"
#include "tools/asm/symbols.h"

namespace {

// Position reads of the expression being parsed. The count restarts with every expression, while
// `last_reads` keeps the finished copy that the query functions at the end use.
AsmPositionReads reads;
AsmPositionReads last_reads;
// Bits gathered over many expressions: whether any that read a position came out absolute,
// relocatable or both. Only asm_clear_position_values empties it.
int position_values = 0;

// Only the first read stores its symbol, or `here` when `s` is null (the `*` operand). Later reads
// just raise the count, so both fields describe the first read and identify the source fully only
// while the count is 1.
void note_position_read(AsmSymbol* s) {
    if (++reads.count == 1) {
        reads.symbol = s;
        reads.here = s == nullptr;
    }
}

// A higher number binds tighter, and 0 means the token is no binary operator and so ends the
// expression. `*`, `%`, `<` and `>` also start operands, where parse_primary gives them another
// meaning; the place in the expression decides, not the token.
int precedence(int token) {
    switch (token) {
        case kTokMul: case kTokDiv: case kTokPercent: return 14;
        case kTokPlus: case kTokMinus: return 13;
        case kTokShl: case kTokShr: return 12;
        case kTokLt: case kTokLe: case kTokGt: case kTokGe: return 11;
        case kTokEq: case kTokNe: return 10;
        case kTokAnd: return 9;
        case kTokXor: return 8;
        case kTokOr: return 7;
        case kTokLogAnd: return 6;
        case kTokLogOr: return 5;
        default: return 0;
    }
}

// Resets the whole record first, so no symbol, section or flag of an earlier relocatable value
// survives beside the new number.
void set_absolute(AsmExpression& e, int32_t v) {
    e = AsmExpression{};
    e.value = v;
}

// Leaves an absolute 0 after the report, so the operators around the failed part go on with a
// plain operand.
void bad_relocatable(AsmExpression& e) {
    record_error("bad relocatable expression");
    set_absolute(e, 0);
}

void parse_primary(AsmExpression& e);
void parse_binary(AsmExpression& left, int min_precedence);

// The lowest operator precedence is 5, so a minimum of 0 takes in every operator.
void parse_full(AsmExpression& e) {
    parse_primary(e);
    parse_binary(e, 0);
}

void close_paren() { asm_expect_token(kTokRParen); }

void symbol_value(AsmExpression& e, AsmSymbol* s) {
    mark_referenced(s);
    // An undefined symbol counts as a position read too.
    if (s->position || !(s->flags & kSymDefined)) {
        note_position_read(s);
        if (asm_state.pass == 0 && !(s->flags & kSymDefined)) s->read_undefined = true;
    }
    // Pass 0 stays silent because the definition may still follow further down the source. Public
    // symbols are exempt in later passes as well.
    if (asm_options.undefined_each && asm_state.pass > 0 && !(s->flags & (kSymDefined | kSymPublic)))
        record_error("symbol %.*s not defined", s->name);
    e = AsmExpression{};
    // An alias yields its own value but names the symbol it stands for, or itself when none is
    // set. The section keeps its default.
    if (s->state & kStateAlias) {
        e.value = s->value;
        e.symbol = s->alias ? s->alias : s;
        e.flags = kClassRelocatable;
        return;
    }
    // A defined weak symbol gives value 0 and section 0 but keeps its symbol, even when it is
    // marked absolute. Its present value is therefore not folded into the expression as a
    // constant.
    bool weak_defined = (s->state & kStateWeak) && s->defined();
    e.value = weak_defined ? 0 : s->value;
    e.section = weak_defined ? 0 : s->section;
    if (s->flags & kSymAbsolute && !weak_defined) {
        e.flags = kClassAbsolute;
        e.section = 0;
        return;
    }
    e.symbol = s;
    if (s->flags & kSymZpage) e.flags = kClassDirect;
    else if (s->flags & kSymLong) e.flags = kClassLong;
    else e.flags = kClassRelocatable;
}

// Reads the argument and the closing parenthesis; no opening one is read here. strlen and defined
// look at a single token, while the others take a full expression and then change its value or
// flags.
void parse_function(int token, AsmExpression& e) {
    if (token == kTokFnStrlen) {
        int t = asm_read_token();
        if (t == kTokString) {
            set_absolute(e, int32_t(asm_token.text.size()));
        } else {
            record_error("syntax error");
            asm_unread_token(t);
            set_absolute(e, 0);
        }
        close_paren();
        return;
    }
    if (token == kTokFnDefined) {
        int t = asm_read_token();
        if (t == kTokSymbol) {
            AsmSymbol* s = asm_token.symbol;
            bool earlier = s->defined() && s->global_line < asm_state.global_line;
            if (!s->defined()) s->state |= kStateAskedFor;
            set_absolute(e, earlier ? 1 : 0);
        } else {
            record_error("missing string");
            asm_unread_token(t);
            set_absolute(e, 0);
        }
        close_paren();
        return;
    }
    parse_full(e);
    close_paren();
    switch (token) {
        case kTokFnPage:
        case kTokFnPhigh:
        case kTokFnPlow:
            // These three need a relocatable operand on which no high or page selection has been
            // made yet.
            if (e.is_absolute() || (e.flags & (kExprHigh | kExprPage))) {
                bad_relocatable(e);
                return;
            }
            e.flags |= token == kTokFnPage ? uint8_t(kExprPage)
                       : token == kTokFnPhigh ? uint8_t(kExprHigh | kExprPhysical)
                                               : uint8_t(kExprPhysical);
            return;
        case kTokFnHigh:
            if (e.is_absolute()) {
                e.value = (e.value >> 8) & 0xFF;
                return;
            }
            if (e.flags & (kExprHigh | kExprPage)) {
                bad_relocatable(e);
                return;
            }
            // The value stays the whole address and only the flag asks for the high byte. An
            // absolute 0x1234, by contrast, has become 0x12 above.
            e.flags |= kExprHigh;
            return;
        case kTokFnLow:
            if (e.is_absolute()) {
                e.value &= 0xFF;
                return;
            }
            if (e.flags & (kExprHigh | kExprPage)) {
                bad_relocatable(e);
                return;
            }
            // Replaces all flags rather than adding one, so the former class and a physical mark
            // are dropped. The value itself is not cut to 8 bits.
            e.flags = kClassDirect;
            return;
        default:
            return;
    }
}

void parse_primary(AsmExpression& e) {
    int t = asm_read_token();
    switch (t) {
        case kTokNot:
        case kTokComplement:
        case kTokMinus:
        case kTokPlus:
            // The operand is a primary, not a full expression, so a sign binds tighter than any
            // binary operator: `-2+3` is 1. Prefixes may be stacked, as in `-~1`.
            parse_primary(e);
            if (t == kTokPlus) return;
            if (!e.is_absolute()) {
                bad_relocatable(e);
                return;
            }
            // Negation is done unsigned, so that INT32_MIN wraps to itself instead of overflowing.
            e.value = t == kTokNot ? int32_t(e.value == 0)
                      : t == kTokComplement ? ~e.value
                                            : int32_t(0u - uint32_t(e.value));
            return;
        case kTokString: {
            if (asm_token.text.size() > 4) record_error("bad character constant");
            uint32_t v = 0;
            // Characters are packed with the first one highest: "AB" gives 0x4142. With more than
            // four, the error is reported and the last four remain.
            for (unsigned char c : asm_token.text) v = (v << 8) | c;
            set_absolute(e, int32_t(v));
            return;
        }
        case kTokNumber:
            set_absolute(e, asm_token.number);
            return;
        case kTokOctalPrefix:
        case kTokHexPrefix:
        case kTokPercent: {
            int32_t v = 0;
            scanner_read_prefixed_number(t == kTokOctalPrefix ? 8 : t == kTokHexPrefix ? 16 : 2, v);
            set_absolute(e, v);
            return;
        }
        case kTokLParen:
            parse_full(e);
            close_paren();
            return;
        case kTokSymbol:
            symbol_value(e, asm_token.symbol);
            return;
        case kTokMul: {
            // `*` in operand position is the current location, noted as a read without a symbol.
            // In an abs section it stays a plain number; elsewhere it carries the section and its
            // class.
            note_position_read(nullptr);
            e = AsmExpression{};
            e.value = int32_t(current_location());
            if (current_section_is_abs()) return;
            AsmSection* s = current_section();
            e.section = s->number;
            e.flags = (s->attributes & kSecLong) ? kClassLong : kClassRelocatable;
            return;
        }
        case kTokLt:
            // Applies to the next primary only. With an absolute 0x12FF, `<v+1` first takes 0xFF
            // and then adds 1, giving 0x100.
            parse_primary(e);
            if (e.is_absolute()) e.value &= 0xFF;
            else if (e.flags & (kExprHigh | kExprPage)) bad_relocatable(e);
            else e.flags = kClassDirect;
            return;
        case kTokGt:
            // `>` is accepted and leaves its operand unchanged.
            parse_primary(e);
            return;
        case kTokFnPage: case kTokFnHigh: case kTokFnLow: case kTokFnStrlen:
        case kTokFnPhigh: case kTokFnPlow: case kTokFnDefined:
            parse_function(t, e);
            return;
        default:
            record_error("syntax error");
            // The unexpected token goes back, so the caller can still use it, for instance as the
            // closing parenthesis or an operator.
            asm_unread_token(t);
            set_absolute(e, 0);
            return;
    }
}

// Folds `right` into `left`. Two absolute values take any operator; with a relocatable one only
// sums and differences that can still be expressed as one symbol or section plus an offset get
// through. After a zero divide `left` keeps the dividend.
void combine(AsmExpression& left, int op, const AsmExpression& right) {
    if (left.is_absolute() && right.is_absolute()) {
        int32_t a = left.value, b = right.value;
        uint32_t ua = uint32_t(a), ub = uint32_t(b);
        int32_t r = 0;
        switch (op) {
            case kTokMul: r = int32_t(ua * ub); break;
            case kTokDiv:
                if (b == 0) { record_error("zero divide"); return; }
                // INT32_MIN / -1 does not fit in 32 bits and would be undefined in C++, so the
                // dividend is returned.
                r = (a == INT32_MIN && b == -1) ? a : a / b;
                break;
            case kTokPercent:
                if (b == 0) { record_error("zero divide"); return; }
                // The remainder is unsigned, unlike the division: -7 % 4 works on 0xFFFFFFF9 and
                // gives 1.
                r = int32_t(ua % ub);
                break;
            case kTokPlus: r = int32_t(ua + ub); break;
            case kTokMinus: r = int32_t(ua - ub); break;
            // The count is taken modulo 32, since a shift by the full width is undefined: a count
            // of 33 shifts by 1.
            case kTokShl: r = int32_t(ua << (ub & 31)); break;
            // Zeros are shifted in from the left, so -16 >> 4 gives 0x0FFFFFFF.
            case kTokShr: r = int32_t(ua >> (ub & 31)); break;
            case kTokLt: r = a < b; break;
            case kTokLe: r = a <= b; break;
            case kTokGt: r = a > b; break;
            case kTokGe: r = a >= b; break;
            case kTokEq: r = a == b; break;
            case kTokNe: r = a != b; break;
            case kTokAnd: r = a & b; break;
            case kTokXor: r = a ^ b; break;
            case kTokOr: r = a | b; break;
            // Both sides have been evaluated by now, so there is no short circuit: `0 && 1/0`
            // still reports the zero divide.
            case kTokLogAnd: r = (a != 0) && (b != 0); break;
            case kTokLogOr: r = (a != 0) || (b != 0); break;
            default: break;
        }
        left.value = r;
        return;
    }
    if (op != kTokPlus && op != kTokMinus) {
        bad_relocatable(left);
        return;
    }
    if (!left.is_absolute() && !right.is_absolute()) {
        if (op == kTokPlus) {
            bad_relocatable(left);
            return;
        }
        bool undefined = (left.symbol && !left.symbol->defined() && left.section == 0) ||
                         (right.symbol && !right.symbol->defined() && right.section == 0);
        // Within one section the unknown base cancels out: 0x120 - 0x100 in section 2 becomes the
        // absolute 0x20. Section 0 tells nothing about a common base, and a high or page selection
        // would no longer be a plain address.
        if (left.section != right.section || left.section == 0 || undefined ||
            ((left.flags | right.flags) & (kExprHigh | kExprPage))) {
            bad_relocatable(left);
            return;
        }
        set_absolute(left, int32_t(uint32_t(left.value) - uint32_t(right.value)));
        return;
    }
    if (left.is_absolute()) {
        // A constant plus a relocatable value takes over the symbol, section and flags of the
        // right side. Constant minus relocatable would need a negated address, which the record
        // can't hold.
        if (op == kTokMinus || (right.flags & (kExprHigh | kExprPage))) {
            bad_relocatable(left);
            return;
        }
        int32_t v = int32_t(uint32_t(left.value) + uint32_t(right.value));
        left = right;
        left.value = v;
        return;
    }
    // The value under a high or page flag is still the whole address, so an addend would change
    // the address and not the selected byte.
    if (left.flags & (kExprHigh | kExprPage)) {
        bad_relocatable(left);
        return;
    }
    left.value = op == kTokPlus ? int32_t(uint32_t(left.value) + uint32_t(right.value))
                                : int32_t(uint32_t(left.value) - uint32_t(right.value));
}

// Folds operators that bind tighter than `min_precedence` into `left` and puts the first other
// token back for the caller.
void parse_binary(AsmExpression& left, int min_precedence) {
    for (;;) {
        int op = asm_read_token();
        int p = precedence(op);
        if (p == 0 || p <= min_precedence) {
            asm_unread_token(op);
            return;
        }
        AsmExpression right;
        parse_primary(right);
        for (;;) {
            int next = asm_read_token();
            int q = precedence(next);
            asm_unread_token(next);
            // Equal precedence stops here, which makes operators group from the left: 10-4-3 is 3.
            // In 1+2*3 the `*` (14) beats the `+` (13), so `right` becomes 6 before the sum is
            // made.
            if (q <= p) break;
            parse_binary(right, p);
        }
        combine(left, op, right);
    }
}

}  // namespace

void asm_parse_expression(AsmExpression& out) {
    reads = AsmPositionReads{};
    parse_full(out);
    last_reads = reads;
    // The kind is that of the final result, so the difference of two labels counts as absolute
    // although it read positions.
    if (reads.count > 0) position_values |= out.is_absolute() ? kPositionAbsolute : kPositionRelocatable;
}

namespace {

// A run of decimal digits at `at`: its end, and its value modulo 2^32.
size_t decimal_run(std::string_view text, size_t at, uint32_t& value) {
    value = 0;
    while (at < text.size() && ascii_digit(text[at])) value = value * 10u + uint32_t(text[at++] - '0');
    return at;
}

// A run of hexadecimal digits at `at`: its end, and its value modulo 2^32.
size_t hex_run(std::string_view text, size_t at, uint32_t& value) {
    value = 0;
    for (; at < text.size(); ++at) {
        char c = ascii_lower(text[at]);
        uint32_t d = ascii_digit(c) ? uint32_t(c - '0') : (c >= 'a' && c <= 'f') ? uint32_t(c - 'a' + 10) : 16;
        // 16 marks a character that is no hexadecimal digit.
        if (d == 16) break;
        value = value * 16u + d;
    }
    return at;
}

bool ascii_hex_digit(char c) {
    c = ascii_lower(c);
    return ascii_digit(c) || (c >= 'a' && c <= 'f');
}

// Any other character after the value, even a blank or a further operator, makes
// asm_parse_plain_value give up.
bool ends_plain_value(std::string_view text, size_t at) {
    return at >= text.size() || text[at] == ',' || text[at] == ']' || text[at] == ')';
}

}  // namespace

// Reads a number or symbol with at most one decimal addend straight from the text, without the
// scanner's tokens. For "$1F+2,x" the value is 33 and `consumed` is 5, just before the comma. On
// false, `out`, `consumed` and the position records are as before, and the caller may only rely on
// `register_seen`.
bool asm_parse_plain_value(std::string_view text, AsmExpression& out, size_t& consumed, bool& register_seen) {
    register_seen = false;
    if (text.empty()) return false;
    char c = text[0];
    size_t end = 1;
    bool number = ascii_digit(c);
    uint32_t value = 0;
    if (number) {
        // Bare digits are read as decimal below, which holds only under radix 10. The `$` form
        // carries its own radix and skips this test.
        if (default_radix() != 10) return false;
        end = decimal_run(text, 0, value);
    } else if ((c == '$' || c == '-') && text.size() > 1 &&
               (c == '$' ? ascii_hex_digit(text[1]) : ascii_digit(text[1]))) {
        // A hexadecimal number written with "$", or a negated decimal number.
        number = true;
        if (c == '$') {
            end = hex_run(text, 1, value);
        } else {
            if (default_radix() != 10) return false;
            end = decimal_run(text, 1, value);
            value = 0u - value;
        }
    } else if (ascii_alpha(c) || c == '_' || c == '.') {
        while (end < text.size() && ascii_name_char(text[end]))
            ++end;
        if (end > 255) return false;
    } else {
        return false;
    }
    // An added or subtracted decimal number may follow.
    size_t name_end = end;
    char op = 0;
    uint32_t addend = 0;
    // The sign must be followed directly by a digit. In `a+b` it is left in place, and the ending
    // test below then refuses the text.
    if (end + 1 < text.size() && (text[end] == '+' || text[end] == '-') && ascii_digit(text[end + 1])) {
        if (default_radix() != 10) return false;
        op = text[end];
        end = decimal_run(text, end + 1, addend);
    }
    // Tested before the symbol lookup, so text that doesn't fit is turned down without touching
    // the symbol table.
    if (!ends_plain_value(text, end)) return false;
    if (number) {
        reads = AsmPositionReads{};
        out = AsmExpression{};
        out.value = int32_t(value);
    } else {
        AsmSymbol* s = find_symbol(text.substr(0, name_end));
        if (s->state & kStateReserved) {
            // Set only for a bare reserved name; with an addend, as in `x+1`, the text is refused
            // without it.
            if (op == 0) register_seen = true;
            return false;
        }
        if (s->state & kStateLiteral) return false;
        // Must come before symbol_value, which may note a read, and after the last refusal, so
        // that a refused text leaves the records alone.
        reads = AsmPositionReads{};
        symbol_value(out, s);
    }
    // No high or page test as in combine is needed, because symbol_value sets nothing but a class.
    if (op == '+') out.value = int32_t(uint32_t(out.value) + addend);
    else if (op == '-') out.value = int32_t(uint32_t(out.value) - addend);
    last_reads = reads;
    if (reads.count > 0) position_values |= out.is_absolute() ? kPositionAbsolute : kPositionRelocatable;
    consumed = end;
    return true;
}

// The reference is to shared state that the next parsed expression overwrites.
const AsmPositionReads& asm_last_position_reads() { return last_reads; }

// Valid only for the expression parsed last, since it relies on `last_reads`. A single read of a
// symbol that the result doesn't name, such as one folded to a number, gets kPositionCount.
// Otherwise the count, capped at 15, is joined by kPositionHere if the first read was `*`; a
// position label minus `*` gives 2 without that bit.
uint8_t asm_position_code(const AsmExpression& value) {
    if (last_reads.count == 1 && !last_reads.here && last_reads.symbol != value.symbol) return kPositionCount;
    return uint8_t((last_reads.count < 15 ? last_reads.count : 15) | (last_reads.here ? kPositionHere : 0));
}
int asm_position_values() { return position_values; }
void asm_clear_position_values() { position_values = 0; }

// Absolute values pass from -256 to 255. Relocatable ones are judged by class and selection alone,
// as their value is not final.
bool asm_fits_signed_byte(const AsmExpression& e) {
    if (e.is_absolute()) return e.value >= -256 && e.value <= 255;
    return (e.flags & kClassMask) == kClassDirect || (e.flags & (kExprHigh | kExprPage));
}

// Differs from the signed test only for negative absolute values: -1 passes there and fails here.
bool asm_fits_unsigned_byte(const AsmExpression& e) {
    if (e.is_absolute()) return e.value >= 0 && e.value <= 255;
    return (e.flags & kClassMask) == kClassDirect || (e.flags & (kExprHigh | kExprPage));
}
