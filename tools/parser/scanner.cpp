/*
 * Turns expanded preprocessing tokens into the parser's tokens and owns what those tokens point
 * to: interned names and pooled literals. next_token moves through a ring of three slots, giving
 * back pushed-back tokens first; otherwise it fills a slot from the current line list, or from the
 * recorded tokens in replay mode. switch_token_source and end_token_source stack the whole state,
 * so they must be paired, and a given list can be read in the middle of another. Numbers, strings
 * and characters are converted as the slot is filled. After a failed expect_token, resync_token
 * decides how far input is skipped.
 */
#include "tools/parser/scanner.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/parser/diagnostics.h"
#include "tools/parser/directives.h"
#include "tools/parser/name_trie.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"
#include "tools/common/fatal.h"

// fill_token looks up only identifiers of 2 to 8 characters that do not begin with an underscore,
// so a keyword outside those limits would not be found there.
const Keyword kKeywords[32] = {
    {"auto", 128},     {"break", 129},  {"case", 130},    {"char", 131},     {"const", 132},
    {"continue", 133}, {"default", 134}, {"do", 135},     {"double", 136},   {"else", 137},
    {"enum", 138},     {"extern", 139}, {"float", 140},   {"for", 141},      {"goto", 142},
    {"if", 143},       {"int", 144},    {"long", 145},    {"register", 146}, {"return", 147},
    {"short", 148},    {"signed", 149}, {"sizeof", 150},  {"static", 151},   {"struct", 152},
    {"switch", 153},   {"typedef", 154}, {"union", 155},  {"unsigned", 156}, {"void", 157},
    {"volatile", 158}, {"while", 159},
};

// Recovery target for expect_token: 0 skips nothing, T_END means statement level (stop at a
// brace), another code is the token to stop at. It is cleared after each skip, so it must be set
// again.
uint16_t resync_token = 0;
int token_mode = TOKEN_NORMAL;
std::vector<RecordedToken> token_record_list;
size_t token_replay_position = 0;

namespace {

// All that a change of source has to save. mode and resync are filled from the globals just for
// the time the state is on the stack.
struct ScannerState {
    Token ring[3];
    // Slot of the current token. Pushed-back tokens are the pushed_back slots after it, going
    // round the ring.
    int ring_position = 0;
    int pushed_back = 0;
    int last = -1;  // ring index of the last token delivered, -1 for none
    PpList list;
    size_t list_position = 0;
    bool switched = false;  // reading a given list: no new lines when it ends
    int mode = TOKEN_NORMAL;
    uint16_t resync = 0;
};

ScannerState state;
std::vector<ScannerState> saved_states;
NameTrie<InternedName> names;
// A list, because tokens hold pointers to entries and these must survive insertion and removal of
// others.
std::list<LiteralPoolEntry> pool;
const std::string* literal_owner = nullptr;
std::string replay_file;

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// The next preprocessing token of the current list, refilling it with the
// next expanded line; nullptr at the end of the input (or of a switched list).
PpToken* next_pp_token() {
    while (state.list_position >= state.list.size()) {
        if (state.switched) return nullptr;
        state.list.clear();
        state.list_position = 0;
        if (!next_expanded_line(state.list)) return nullptr;
    }
    return &state.list[state.list_position];
}

// Skips end-of-line tokens (a pasted "//" drops the rest of its line).
PpToken* next_significant_pp_token() {
    while (PpToken* p = next_pp_token()) {
        if (p->kind != PP_END_OF_LINE) return p;
        if (p->text == "//") {
            // Dropping the rest of the list makes next_pp_token fetch the next line, or end a
            // switched list.
            state.list_position = state.list.size();
            continue;
        }
        ++state.list_position;
    }
    return nullptr;
}

// Takes off an L prefix and the quotes; a missing closing quote is accepted. L"ab" and "ab" both
// give ab, so wide literals end up as plain bytes.
std::string_view literal_body(std::string_view text) {
    if (!text.empty() && text[0] == 'L') text.remove_prefix(1);
    if (!text.empty()) text.remove_prefix(1);
    if (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
    return text;
}

void record_token(const Token& t) {
    RecordedToken r;
    r.token = t;
    r.file = current_source_name();
    // The bytes are copied as well, since the pool entry may be removed before the replay.
    if (t.literal) r.literal_bytes = t.literal->bytes;
    token_record_list.push_back(std::move(r));
}

void fill_from_replay(Token& t) {
    if (token_replay_position >= token_record_list.size()) {
        t.code = T_END;
        t.line = current_line();
        return;
    }
    const RecordedToken& r = token_record_list[token_replay_position++];
    t = r.token;
    if (t.literal)
        t.literal = pool_literal(r.literal_bytes, t.code == T_FLOAT_CONST || t.code == T_DOUBLE_CONST);
    if (t.asm_text) t.asm_text = std::make_shared<const std::string>(*t.asm_text);
    replay_file = r.file;
    set_replay_position(true, t.line, &replay_file);
}

void fill_token(Token& t) {
    while (true) {
        PpToken* p = next_significant_pp_token();
        if (!p) {
            t.code = T_END;
            t.line = current_line();
            t.column = 0;
            t.length = 0;
            return;
        }
        t.line = p->line;
        t.column = p->column;
        t.length = uint16_t(p->text.size());
        t.code = p->kind;  // messages while the token is converted carry its position
        ++state.list_position;
        switch (p->kind) {
        case PP_STRING: {
            t.code = T_STRING;
            t.literal = pool_literal(decode_escapes(literal_body(p->text)));
            // Adjacent strings become one token even across lines. Looking ahead may refill the
            // list, after which `p` is no longer valid; the token keeps the position and length of
            // the first piece.
            while (PpToken* q = next_significant_pp_token()) {
                if (q->kind != PP_STRING) break;
                ++state.list_position;
                LiteralPoolEntry* later = pool_literal(decode_escapes(literal_body(q->text)));
                t.literal = pool_concat_literal(t.literal, later);
            }
            return;
        }
        case PP_IDENTIFIER: {
            const std::string& s = p->text;
            if (s.size() >= 2 && s.size() <= 8 && s[0] != '_') {
                for (const Keyword& k : kKeywords) {
                    if (s == k.text) {
                        t.code = k.code;
                        return;
                    }
                }
            }
            if (parser_settings.c99 && s == "inline") {
                t.code = T_INLINE;
                return;
            }
            if (parser_settings.c99 && s == "restrict") {
                t.code = T_RESTRICT;
                return;
            }
            t.code = T_IDENTIFIER;
            // Equal spellings share one InternedName, so names can be compared by pointer.
            t.name = intern_name(s);
            return;
        }
        case PP_NUMBER: {
            NumberValue v = convert_number(p->text);
            t.code = v.code;
            if (v.code == T_FLOAT_CONST || v.code == T_DOUBLE_CONST) {
                // A real travels as the 8 bytes of a double, even for a float constant; the real
                // flag keeps it apart from a string with the same bytes.
                std::string bytes(8, '\0');
                std::memcpy(bytes.data(), &v.real, 8);
                t.literal = pool_literal(bytes, true);
            } else {
                t.value = v.value;
            }
            return;
        }
        case PP_CHARACTER:
            t.code = long_int_constants_on() ? T_LONG_CONST : T_INT_CONST;
            t.value = uint32_t(character_constant_value(p->text));
            return;
        case PP_BAD_CHARACTER:
            report_diagnostic_at(DiagnosticPosition{t.line, t.column, t.length},
                                 format_message("bad character %c", p->text));
            // With T_NONE last_token gives nullptr, so a position taken while the next token is
            // fetched does not point at the bad character.
            t.code = T_NONE;
            continue;
        case PP_ASM_TEXT: {
            std::string text = p->text;
            while (state.list_position < state.list.size() &&
                   state.list[state.list_position].kind == PP_ASM_TEXT) {
                const PpToken& q = state.list[state.list_position++];
                text += q.space;
                text += q.text;
            }
            t.code = T_ASM_TEXT;
            // The top bit is a flag for the first line of an assembler block, not part of the
            // column.
            if (p->asm_first_line) t.column |= 0x8000;
            t.length = uint16_t(std::min<size_t>(text.size(), 0xFFFF));
            t.asm_text = std::make_shared<const std::string>(std::move(text));
            return;
        }
        default:
            // Punctuators share their codes with the parser's tokens, so the kind passes
            // unchanged; run_body relies on this for its ";".
            t.code = p->kind;
            return;
        }
    }
}

}  // namespace

// Returns a reference into the ring. It stays good until the third new token after it, or until
// the source is switched, so a token needed for longer has to be copied.
const Token& next_token() {
    state.ring_position = (state.ring_position + 1) % 3;
    Token& t = state.ring[state.ring_position];
    if (state.pushed_back > 0) {
        --state.pushed_back;
        state.last = state.ring_position;
        return t;
    }
    t = Token{};
    // Set before filling, so that last_token already names this slot while its text is being
    // converted.
    state.last = state.ring_position;
    if (token_mode == TOKEN_REPLAY) {
        fill_from_replay(t);
        return t;
    }
    fill_token(t);
    // After a string literal the last token stays empty: a message issued at
    // once names the current line without a column.
    state.last = t.code == T_STRING ? -1 : state.ring_position;
    // Tokens read again after unget_token return earlier, so each is recorded once.
    if (token_mode == TOKEN_RECORDING) record_token(t);
    return t;
}

int pushed_back_token_count() { return state.pushed_back; }

void unget_token() {
    if (state.pushed_back >= 3) report_fatal("token overflow");
    ++state.pushed_back;
    // Adding 2 modulo 3 is one step back: from slot 0 to slot 2.
    state.ring_position = (state.ring_position + 2) % 3;
    state.last = state.ring_position;
}

// Reads a token that must have the given code. On a mismatch it reports, skips if resync_token is
// set, and returns without the expected token, so the result's code may differ from `code`.
const Token& expect_token(uint16_t code) {
    const Token& t = next_token();
    if (t.code == code) return t;
    unget_token();
    const char* missing = nullptr;
    switch (code) {
    case T_LPAREN: missing = "("; break;
    case T_RPAREN: missing = ")"; break;
    case T_RBRACE: missing = "}"; break;
    case T_RBRACKET: missing = "]"; break;
    case T_WHILE: missing = "while"; break;
    case T_SEMICOLON: missing = ";"; break;
    case T_COLON: missing = ":"; break;
    default: break;
    }
    if (missing)
        report_diagnostic(format_message("missing %s", missing));
    else
        report_diagnostic("syntax error");
    if (resync_token != 0) {
        bool statement_level = resync_token == T_END;
        uint16_t target = statement_level ? uint16_t(T_RBRACE) : resync_token;
        while (true) {
            const Token& s = next_token();
            if (s.code == T_END) break;
            if (s.code == T_SEMICOLON) break;
            if (s.code == target || (target == T_RBRACE && s.code == T_LBRACE)) {
                // At statement level the brace is left for the code that parses the block. A ";"
                // is consumed in either case: with `x ) y ; z` the next token is z.
                if (statement_level) unget_token();
                break;
            }
        }
        resync_token = 0;
        // The unexpected token itself was consumed by the skip; hand back the
        // record at the current ring position.
        return state.ring[state.ring_position];
    }
    // The unexpected token was pushed back: it is the next to be read.
    return state.ring[(state.ring_position + 1) % 3];
}

void switch_token_source(PpList list) {
    state.mode = token_mode;
    state.resync = resync_token;
    saved_states.push_back(std::move(state));
    state = ScannerState{};
    // The given list is neither recorded nor replaced by recorded tokens, whatever the outer mode.
    token_mode = TOKEN_NORMAL;
    resync_token = 0;
    state.list = std::move(list);
    state.switched = true;
}

// Drops the current source and returns the code of the first unread token in it: a pushed-back
// one, else the next in the list, else T_END. This is read before the saved state replaces the
// ring and list.
uint16_t end_token_source() {
    uint16_t stop = T_END;
    if (state.pushed_back > 0) {
        stop = state.ring[(state.ring_position + 1) % 3].code;
    } else if (state.list_position < state.list.size()) {
        stop = state.list[state.list_position].kind;
    }
    if (!saved_states.empty()) {
        state = std::move(saved_states.back());
        saved_states.pop_back();
        token_mode = state.mode;
        resync_token = state.resync;
    }
    return stop;
}

const InternedName* intern_name(std::string_view text) {
    bool created = false;
    InternedName& n = names.insert(text, &created);
    if (created) n.text = std::string(text);
    return &n;
}

// Finds or adds a literal for the current owner. uses goes up only when an entry is found again,
// so an entry at 0 still has one user, as pool_concat_literal assumes.
LiteralPoolEntry* pool_literal(std::string_view bytes, bool real) {
    for (LiteralPoolEntry& e : pool) {
        if (e.owner == literal_owner && e.real == real && e.bytes == bytes) {
            ++e.uses;
            return &e;
        }
    }
    LiteralPoolEntry entry;
    entry.owner = literal_owner;
    entry.real = real;
    entry.bytes = std::string(bytes.substr(0, 0xFFFF));
    pool.push_front(std::move(entry));
    return &pool.front();
}

LiteralPoolEntry* pool_concat_literal(LiteralPoolEntry* earlier, LiteralPoolEntry* later) {
    std::string joined = earlier->bytes + later->bytes;
    LiteralPoolEntry* result = pool_literal(joined);
    for (LiteralPoolEntry* part : {earlier, later}) {
        // Joining with an empty string yields one of the parts itself, which must stay.
        if (part == result) continue;
        // For "a" "a", pooled just for these two, both parts are one entry with uses 1: the first
        // pass lowers it to 0, the second removes it.
        if (part->uses == 0) {
            pool.remove_if([part](const LiteralPoolEntry& e) { return &e == part; });
        } else {
            --part->uses;
        }
    }
    return result;
}

const std::list<LiteralPoolEntry>& literal_pool() { return pool; }
void set_literal_owner(const std::string* owner) { literal_owner = owner; }

std::string decode_escapes(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            out.push_back(c);
            continue;
        }
        char e = text[i + 1];
        if (e == 'x' || e == 'X') {
            size_t j = i + 2;
            uint32_t value = 0;
            bool too_large = false;
            while (j < text.size() && is_hex_digit(text[j])) {
                // Tested before the shift: above 0x0FFFFFFF the next digit would push bits out of
                // the 32.
                if (value > 0x0FFFFFFF) too_large = true;
                value = (value << 4) | uint32_t(hex_value(text[j]));
                ++j;
            }
            if (j == i + 2) {
                report_diagnostic("invalid hexadecimal character");
                value = 0;
            } else if (too_large) {
                report_diagnostic("hexadecimal constant too large");
            }
            // Only the low byte is kept: \x141 gives 0x41.
            out.push_back(char(value & 0xFF));
            i = j - 1;
        } else if (e >= '0' && e <= '7') {
            size_t j = i + 1;
            uint32_t value = 0;
            for (int k = 0; k < 3 && j < text.size() && text[j] >= '0' && text[j] <= '7'; ++k, ++j)
                value = value * 8 + uint32_t(text[j] - '0');
            out.push_back(char(value & 0xFF));
            i = j - 1;
        } else {
            static const char kEscapes[] = "\"'?\\abfnrtv";
            static const char kValues[] = {34, 39, 63, 92, 7, 8, 12, 10, 13, 9, 11};
            // The two tables match by index. strchr would also find the terminating zero of
            // kEscapes, whose index lies past kValues, so a zero character is excluded first.
            const char* p = e ? std::strchr(kEscapes, e) : nullptr;
            if (p) {
                out.push_back(kValues[p - kEscapes]);
                ++i;
            } else {
                out.push_back('\\');  // the next character is read as an ordinary one
            }
        }
    }
    return out;
}

int32_t character_constant_value(std::string_view text) {
    std::string bytes = decode_escapes(literal_body(text));
    uint32_t value = 0;
    // Characters are packed with the first one highest: 'ab' gives 0x6162. Beyond four, the
    // earliest are shifted out.
    for (char c : bytes) value = (value << 8) | uint8_t(c);
    // A value that fits one byte is sign-extended unless option u is on: '\xFF' gives -1, or 255
    // with u.
    if (value < 256 && (value & 0x80) && !parser_settings.u) value |= 0xFFFFFF00u;
    return int32_t(value);
}

namespace {

// Reads a real's exponent digits after "e"/"p" at `i`; `missing` when none.
long read_exponent(std::string_view t, size_t& i, bool& missing) {
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    missing = !(i < t.size() && t[i] >= '0' && t[i] <= '9');
    long value = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        // Stops growing at six digits, so a very long exponent cannot overflow, while its digits
        // are still consumed.
        if (value < 100000) value = value * 10 + (t[i] - '0');
        ++i;
    }
    return negative ? -value : value;
}

// The value of a real's text, rounded once to the nearest double (a
// mantissa scaled by several inexact powers of ten is rounded at each step,
// and the largest double came out as infinity), or for a float straight to
// the nearest single (through the double it could be rounded twice).
double nearest_real(const std::string& text, bool single) {
    if (single) return double(std::strtof(text.c_str(), nullptr));
    return std::strtod(text.c_str(), nullptr);
}

// Whether the value of a real's text lies beyond the double's range: above
// the largest double, or below the smallest subnormal (2^-1074) while its
// digits are not all 0.
bool beyond_double_range(const std::string& text, bool nonzero_digits) {
    const double value = std::strtod(text.c_str(), nullptr);
    return std::isinf(value) || (value == 0.0 && nonzero_digits);
}

// `text` is what gets converted; `t` from `i` on should hold just a suffix, and anything after f
// or l is reported. The type is settled before the conversion because it decides the rounding.
NumberValue finish_real(std::string_view t, size_t i, const std::string& text) {
    NumberValue v;
    v.code = T_DOUBLE_CONST;
    if (i < t.size() && (t[i] == 'f' || t[i] == 'F')) {
        v.code = T_FLOAT_CONST;
        ++i;
    } else if (i < t.size() && (t[i] == 'l' || t[i] == 'L')) {
        ++i;
    }
    if (i < t.size()) report_diagnostic(format_message("bad real constant %.*s", t));
    if (parser_settings.f && v.code == T_DOUBLE_CONST) v.code = T_FLOAT_CONST;
    v.real = nearest_real(text, v.code == T_FLOAT_CONST);
    return v;
}

NumberValue convert_decimal_real(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    }
    std::string text(t.substr(0, i));
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool missing = false;
        long exponent = read_exponent(t, i, missing);
        // 0e-400 is a true zero, not an underflow.
        const bool nonzero = text.find_first_of("123456789") != std::string::npos;
        if (missing) {
            report_diagnostic("missing exponent in real");
        } else if (exponent > 310) {
            report_diagnostic("exponent overflow in real");
            // 1e400 is reported once and then converted as 1e310, because the text is rebuilt from
            // the adjusted exponent.
            exponent = 310;
        }
        text += "e" + std::to_string(exponent);
        // A negative exponent reaches down to the smallest subnormal
        // (4.9406564584124654e-324): only a value below it overflows.
        if (!missing && exponent < 0 && beyond_double_range(text, nonzero))
            report_diagnostic("exponent overflow in real");
    }
    return finish_real(t, i, text);
}

NumberValue convert_hex_real(std::string_view t) {
    size_t i = 2;
    while (i < t.size() && is_hex_digit(t[i])) ++i;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_hex_digit(t[i])) ++i;
    }
    std::string text(t.substr(0, i));
    const bool nonzero = text.find_first_of("123456789abcdefABCDEF", 2) != std::string::npos;
    if (i < t.size() && (t[i] == 'p' || t[i] == 'P')) {
        ++i;
        bool missing = false;
        long exponent = read_exponent(t, i, missing);
        if (missing) report_diagnostic("missing exponent in hexadecimal real");
        text += "p" + std::to_string(exponent);
        // The exponent is binary and the digits scale it too: only a value
        // beyond the double's range overflows.
        if (!missing && beyond_double_range(text, nonzero)) report_diagnostic("exponent overflow in real");
    }
    return finish_real(t, i, text);
}

// Set while the constants of #if and #elif are read.
bool long_int_constants = false;

}  // namespace

void set_long_int_constants(bool on) { long_int_constants = on; }
bool long_int_constants_on() { return long_int_constants; }

NumberValue convert_number(std::string_view t) {
    bool hex = t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    bool binary = !hex && t.size() >= 2 && t[0] == '0' && (t[1] == 'b' || t[1] == 'B');
    if (hex && parser_settings.c99 && t.find_first_of(".pP") != std::string_view::npos)
        return convert_hex_real(t);
    if (!hex && !binary && t.find_first_of(".eE") != std::string_view::npos)
        return convert_decimal_real(t);
    // Reads t[0], so the text must not be empty. A lone 0 counts as octal, with the same value.
    int radix = hex ? 16 : binary ? 2 : (t[0] == '0' ? 8 : 10);
    size_t i = (hex || binary) ? 2 : 0;
    if ((hex || binary) && t.size() == 2) {
        report_diagnostic(hex ? "invalid hexadecimal number" : "invalid binary number");
        return NumberValue{T_INT_CONST, 0, 0.0};
    }
    uint32_t value = 0;
    bool overflow = false;
    while (i < t.size()) {
        char c = t[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (radix == 16 && is_hex_digit(c))
            digit = hex_value(c);
        else
            break;
        // A digit outside the radix ends the number and falls to the suffix loop: 089 is reported
        // as bad and has value 0.
        if (digit >= radix) break;
        uint32_t old = value;
        switch (radix) {
        case 8: if (old > 0x1FFFFFFF) overflow = true; break;
        case 16: if (old > 0x0FFFFFFF) overflow = true; break;
        case 2: if (old & 0x80000000u) overflow = true; break;
        default: break;
        }
        value = value * uint32_t(radix) + uint32_t(digit);
        // 429496729 times 10 still fits, so 4294967295 passes; 4294967296 wraps to 0 and is caught
        // here. Larger prefixes are caught by the next test.
        if (radix == 10 && old != 0 && value <= old) overflow = true;
        if (radix == 10 && old > 429496729u) overflow = true;
        ++i;
    }
    if (overflow) report_diagnostic("integer constant too large");
    bool u = false, l = false, bad = false;
    while (i < t.size()) {
        char c = t[i++];
        if ((c == 'u' || c == 'U') && !u)
            u = true;
        else if ((c == 'l' || c == 'L') && !l)
            l = true;
        else
            bad = true;
    }
    if (bad) report_diagnostic(std::string("bad integer constant ") + std::string(t));
    NumberValue v;
    v.value = value;
    // Picks the type by value, with int limited to 16 bits and long to 32. Without a suffix 32768
    // is int but 0x8000 is unsigned int, and 40000 is long while 0x9C40 is unsigned int, since
    // only octal, hexadecimal and binary constants may become unsigned int that way.
    if (u && l)
        v.code = T_ULONG_CONST;
    else if (u)
        v.code = value < 0x10000 ? T_UINT_CONST : T_ULONG_CONST;
    else if (l)
        v.code = value < 0x80000000u ? T_LONG_CONST : T_ULONG_CONST;
    else if (value <= 0x7FFF || (radix == 10 && value == 0x8000))
        v.code = T_INT_CONST;
    else if (radix != 10 && value < 0x10000)
        v.code = T_UINT_CONST;
    else if (value <= 0x80000000u)
        v.code = T_LONG_CONST;
    else
        v.code = T_ULONG_CONST;
    // For #if and #elif every integer constant is at least long, and an unsigned one stays
    // unsigned.
    if (long_int_constants && v.code == T_INT_CONST)
        v.code = value < 0x80000000u ? T_LONG_CONST : T_ULONG_CONST;
    else if (long_int_constants && v.code == T_UINT_CONST)
        v.code = T_ULONG_CONST;
    return v;
}

// Gives nullptr before the first token, right after a freshly scanned string literal and while a
// bad character is passed over.
const Token* last_token() {
    if (state.last < 0 || state.ring[state.last].code == T_NONE) return nullptr;
    return &state.ring[state.last];
}

DiagnosticPosition last_token_position() {
    const Token* t = last_token();
    if (!t) return DiagnosticPosition{};
    return DiagnosticPosition{t->line, t->column, t->length};
}

// Pointers to names and literals handed out before become invalid here.
void reset_scanner() {
    state = ScannerState{};
    saved_states.clear();
    names.clear();
    pool.clear();
    literal_owner = nullptr;
    resync_token = 0;
    token_mode = TOKEN_NORMAL;
    token_record_list.clear();
    token_replay_position = 0;
    set_replay_position(false, 0, nullptr);
}
