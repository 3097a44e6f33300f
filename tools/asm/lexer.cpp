// Token scanner: numbers in every radix notation, strings, punctuation,
// function names, symbols, registers and literal substitution.
#include "tools/asm/lexer.h"

#include <utility>
#include <vector>

#include "tools/asm/ascii.h"
#include "tools/asm/diagnostics.h"
#include "tools/asm/symbols.h"

// Turns the operand text of one statement into token codes, leaving each token's number, symbol,
// register or string in the shared asm_token, which the next read may overwrite. A statement
// starts with scanner_set_line; asm_read_token then serves pushed-back tokens first and otherwise
// scans at the read position. A name that stands for a literal makes the scanner save its text and
// position, continue inside the literal and return when that runs out. Helpers that read a name or
// a prefixed number work on the position directly and do not see pushed-back tokens.
AsmTokenValue asm_token;

namespace {

// Size of the push-back array; asm_unread_token records an error and drops the token beyond it.
constexpr int kMaxBackTokens = 5;
// Depth of literals within literals. The limit also ends a literal whose text contains its own
// name, which would otherwise be entered for ever.
constexpr int kMaxLiterals = 5;
constexpr size_t kMaxString = 255;
// Names are stored with a one-byte length in the object file.
constexpr size_t kMaxName = 255;

// A pushed-back token. Its string text is kept only for a string token: the
// text of the token values changes only when a string is scanned, which
// pushed-back tokens precede.
struct PushedToken {
    int code;
    int32_t number;
    AsmSymbol* symbol;
    int reg;
    // Where the token began in the statement, given back to token_start when the token is read
    // again.
    size_t start;
    std::string text;
};

using scanner_detail::pos;
using scanner_detail::pushed_count;
using scanner_detail::saved_count;
using scanner_detail::text;
// Position of the last scanned token in the statement itself. For tokens out of a literal it is
// the position just after the outermost literal's name.
size_t token_start = 0;
// The pushed-back tokens, the oldest first.
PushedToken pushed[kMaxBackTokens];
// The texts and positions the literals being substituted interrupted, the outermost first.
std::pair<std::string_view, size_t> saved[kMaxLiterals];
// Applies just to numbers with neither a 0x start nor a final radix letter.
int radix = 10;
bool define_mode = false;

bool is_name_start(char c) { return ascii_name_start(c); }
bool is_name_char(char c) { return ascii_name_char(c); }

// 99 lies above every radix in use, so a character that is no digit stops convert just as a digit
// too large for the radix does.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// Converts digits of `s` in radix `r`; returns the count of characters used.
size_t convert(std::string_view s, int r, int32_t& value) {
    // Unsigned arithmetic makes large constants wrap modulo 2^32 instead of overflowing: FFFFFFFF
    // in radix 16 is stored as -1. With no digits at all the value is set to 0 and the count is 0.
    uint32_t v = 0;
    size_t i = 0;
    while (i < s.size() && digit_value(s[i]) < r) {
        v = v * uint32_t(r) + uint32_t(digit_value(s[i]));
        ++i;
    }
    value = int32_t(v);
    return i;
}

// The zero returned past the end lets callers look ahead without a length test, and
// at_statement_end takes it as the end.
char peek(size_t at) { return at < text.size() ? text[at] : '\0'; }

bool at_statement_end(size_t at) {
    char c = peek(at);
    // A single slash is the division operator; two start a comment.
    return c == '\0' || c == '\n' || c == '\r' || c == ';' || (c == '/' && peek(at + 1) == '/');
}

int scan_number() {
    size_t start = pos;
    if (text[pos] == '0' && (peek(pos + 1) == 'x' || peek(pos + 1) == 'X')) {
        size_t n = convert(text.substr(pos + 2), 16, asm_token.number);
        pos += 2 + n;
        // The error is recorded but a number token with value 0 is still returned, so the caller's
        // parse goes on.
        if (n == 0) record_error("bad constant");
    } else {
        size_t end = pos;
        while (end < text.size()) {
            char c = ascii_lower(text[end]);
            // Letters up to q take in the hexadecimal digits and the final radix letters b, d, h
            // and q. Any other character ends the number.
            if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'q')) ++end;
            else break;
        }
        // The run above takes in l but not u, so "10L" has to lose its L here before the last
        // letter is examined. At least one character is kept, because digits.back() needs it.
        if (define_mode)
            while (end > start + 1 && std::string_view("lLuU").find(text[end - 1]) != std::string_view::npos)
                --end;
        std::string_view digits = text.substr(start, end - start);
        char last = ascii_lower(digits.back());
        int r = 0;
        // The final letter decides even when the default radix is 16: "1d" is then decimal 1, not
        // 0x1D. "101b" is read in radix 2 and gives 5.
        if (last == 'b') r = 2;
        else if (last == 'd') r = 10;
        else if (last == 'h') r = 16;
        else if (last == 'q') r = 8;
        if (r) {
            size_t n = convert(digits, r, asm_token.number);
            // The radix letter is itself no digit of its radix, so a good number stops convert
            // exactly one short of the end. "12b" stops at the 2 after one character, and 1 is not
            // 2, hence the error.
            if (n != digits.size() - 1) record_error("bad constant");
        } else {
            size_t n = convert(digits, radix, asm_token.number);
            if (n != digits.size()) record_error("bad constant");
        }
        pos = end;
    }
    // Skips suffixes left after the digits, such as UL in "10UL" or L in "0x10L". Those stripped
    // above are passed here too, since pos was set in front of them.
    if (define_mode)
        while (pos < text.size() && std::string_view("lLuU").find(text[pos]) != std::string_view::npos)
            ++pos;
    return kTokNumber;
}

int scan_string() {
    // Either quote character opens a string and the same one must close it, so the other kind can
    // stand inside. There are no escapes.
    char quote = text[pos++];
    asm_token.text.clear();
    bool too_long = false;
    while (pos < text.size() && text[pos] != quote && text[pos] != '\n' && text[pos] != '\r') {
        // Characters past the limit are dropped but still consumed, so scanning goes on behind the
        // closing quote rather than in the middle of the string.
        if (asm_token.text.size() < kMaxString) asm_token.text.push_back(text[pos]);
        else too_long = true;
        ++pos;
    }
    // An unclosed string leaves the position at the line's end. A string token with the text
    // gathered so far is returned all the same.
    if (pos >= text.size() || text[pos] != quote) {
        record_error("bad string constant");
    } else {
        ++pos;
        if (too_long) record_error("string constant too long");
    }
    return kTokString;
}

// Matches a name written wholly in lower or wholly in upper case; "High" is an ordinary symbol. 0
// means no function.
int function_code(std::string_view name) {
    static const struct {
        const char* lower;
        const char* upper;
        int code;
    } kFunctions[] = {
        {"defined", "DEFINED", kTokFnDefined}, {"strlen", "STRLEN", kTokFnStrlen},
        {"phigh", "PHIGH", kTokFnPhigh},       {"page", "PAGE", kTokFnPage},
        {"high", "HIGH", kTokFnHigh},          {"plow", "PLOW", kTokFnPlow},
        {"low", "LOW", kTokFnLow},
    };
    for (const auto& f : kFunctions)
        if (name == f.lower || name == f.upper) return f.code;
    return 0;
}

int scan_identifier() {
    size_t start = pos;
    while (pos < text.size() && is_name_char(text[pos])) ++pos;
    std::string_view name = text.substr(start, pos - start);
    if (name.size() > kMaxName) record_error("name too long");
    // A function is recognised only with the parenthesis right behind its name. The parenthesis is
    // consumed too, so the function's code stands for both and no kTokLParen follows.
    if (peek(pos) == '(') {
        if (int code = function_code(name)) {
            ++pos;
            return code;
        }
    }
    AsmSymbol* s = find_symbol(name);
    if (s->state & kStateLiteral) {
        if (saved_count >= kMaxLiterals) {
            record_error("too many embedded literals");
            return kTokNone;
        }
        mark_referenced(s);
        // The saved position is already behind the literal's name, so scanning resumes after it.
        saved[saved_count++] = {text, pos};
        // This is a view, not a copy, so the literal's text must stay in place until it has been
        // scanned.
        text = s->literal();
        pos = 0;
        // No token code is negative, so -1 can tell scan_token to loop.
        return -1;  // scan again inside the literal
    }
    asm_token.symbol = s;
    if (s->state & kStateReserved) {
        asm_token.reg = s->value;
        return kTokRegister;
    }
    return kTokSymbol;
}

int scan_token() {
    for (;;) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        // The end of a literal is not the end of the statement. The loop repeats because the
        // resumed text may itself be a literal that is used up.
        if (pos >= text.size() && saved_count > 0) {
            --saved_count;
            text = saved[saved_count].first;
            pos = saved[saved_count].second;
            continue;
        }
        token_start = saved_count == 0 ? pos : saved[0].second;
        // The position is left on the terminator, so further reads give kTokEnd again.
        if (at_statement_end(pos)) return kTokEnd;
        char c = text[pos];
        if (c >= '0' && c <= '9') {
            size_t end = pos;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
            // Digits followed by a dollar sign, as in "10$", are a symbol name, dollar included,
            // and must be told apart before scan_number takes the digits.
            if (peek(end) == '$') {
                std::string_view name = text.substr(pos, end + 1 - pos);
                pos = end + 1;
                asm_token.symbol = find_symbol(name);
                return kTokSymbol;
            }
            return scan_number();
        }
        if (c == '"' || c == '\'') return scan_string();
        char n = peek(pos + 1);
        // One character is consumed for all punctuation; the two-character operators consume the
        // second themselves.
        ++pos;
        switch (c) {
            case ',': return kTokComma;
            case ':': return kTokColon;
            case '@': return kTokOctalPrefix;
            // Only the prefix is consumed for octal, hexadecimal and binary; the digits follow
            // through scanner_read_prefixed_number.
            case '$': return kTokHexPrefix;
            case '%': return kTokPercent;
            case '#': return kTokHash;
            case '(': return kTokLParen;
            case ')': return kTokRParen;
            case '[': return kTokLBracket;
            case ']': return kTokRBracket;
            case '~': return kTokComplement;
            case '*': return kTokMul;
            case '/': return kTokDiv;
            case '+': return kTokPlus;
            case '-': return kTokMinus;
            case '^': return kTokXor;
            case '!':
                if (n == '=') { ++pos; return kTokNe; }
                return kTokNot;
            case '<':
                if (n == '<') { ++pos; return kTokShl; }
                if (n == '=') { ++pos; return kTokLe; }
                if (n == '>') { ++pos; return kTokNe; }
                return kTokLt;
            case '>':
                if (n == '>') { ++pos; return kTokShr; }
                if (n == '=') { ++pos; return kTokGe; }
                return kTokGt;
            case '=':
                if (n == '=') ++pos;
                return kTokEq;
            case '&':
                if (n == '&') { ++pos; return kTokLogAnd; }
                return kTokAnd;
            case '|':
                if (n == '|') { ++pos; return kTokLogOr; }
                return kTokOr;
            default:
                break;
        }
        // Not punctuation, so the character is given back for scan_identifier to start on.
        --pos;
        if (!is_name_start(c)) {
            // Consuming the unknown character guarantees progress; without it, repeated reads
            // would return the same kTokNone.
            ++pos;
            return kTokNone;
        }
        int code = scan_identifier();
        if (code != -1) return code;
    }
}

}  // namespace

namespace scanner_detail {
std::string_view text;
size_t pos = 0;
int pushed_count = 0;
int saved_count = 0;
}  // namespace scanner_detail

// Dropping the saved texts matters inside a literal: the interrupted statement is not resumed, and
// the next read gives kTokEnd.
void scanner_skip_statement() {
    pushed_count = 0;
    saved_count = 0;
    pos = text.size();
}
void scanner_skip_blanks() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
}

bool scanner_at_end() {
    if (pushed_count == 0 && saved_count == 0) {
        // The common case, a statement read to its end: no token to make.
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        // Set as scan_token would set it, so the shortcut leaves the same start position behind.
        token_start = pos;
        if (at_statement_end(pos)) return true;
    }
    return asm_read_token() == kTokEnd;
}

int asm_read_token() {
    if (pushed_count > 0) {
        // Taken from the newest end, so tokens must be pushed back in the reverse of the order
        // they were read.
        PushedToken& t = pushed[--pushed_count];
        asm_token.number = t.number;
        asm_token.symbol = t.symbol;
        asm_token.reg = t.reg;
        // Swapping spares a copy; the slot is overwritten at its next use with a string token.
        if (t.code == kTokString) asm_token.text.swap(t.text);
        token_start = t.start;
        return t.code;
    }
    return scan_token();
}

// Saves the current asm_token along with the code, so it must be called before another read
// replaces those values.
void asm_unread_token(int token) {
    if (pushed_count >= kMaxBackTokens) {
        record_error("too many back tokens");
        return;
    }
    PushedToken& t = pushed[pushed_count++];
    t.code = token;
    t.number = asm_token.number;
    t.symbol = asm_token.symbol;
    t.reg = asm_token.reg;
    t.start = token_start;
    if (token == kTokString) t.text = asm_token.text;
}

bool asm_expect_token(int expected) {
    int t = asm_read_token();
    if (t == expected) return true;
    record_error("syntax error");
    asm_unread_token(t);
    return false;
}

// Tokens are pushed back latest first, but the name of the array's order is what counts here: slot
// 0 is the one pushed before the others.
size_t scanner_unread_position() {
    if (pushed_count > 0) return pushed[0].start;
    return saved_count == 0 ? pos : saved[0].second;
}

void asm_reset_scanner() {
    pushed_count = 0;
    saved_count = 0;
}

bool scanner_read_prefixed_number(int r, int32_t& value) {
    scanner_skip_blanks();
    // Stops at the first character that is no digit of r and leaves the rest unread: after a %
    // prefix, "102" gives 2 and leaves the last 2 for the next token.
    size_t n = convert(text.substr(pos), r, value);
    if (n == 0) {
        record_error("bad constant");
        value = 0;
        return false;
    }
    pos += n;
    return true;
}

// When no name starts here the position does not move. The result is a view into the scanned text
// and lasts only as long as that text.
std::string_view scanner_read_name() {
    size_t start = pos;
    if (pos < text.size() && is_name_start(text[pos]))
        while (pos < text.size() && is_name_char(text[pos])) ++pos;
    return text.substr(start, pos - start);
}

void set_default_radix(int r) { radix = r; }
int default_radix() { return radix; }
void set_define_mode(bool on) { define_mode = on; }

// Once the state bit is set, scan_identifier reports the name as kTokRegister with this value in
// asm_token.reg.
AsmSymbol* define_reserved_symbol(std::string_view name, int32_t value) {
    AsmSymbol* s = find_symbol(name);
    s->state |= kStateReserved;
    s->value = value;
    s->flags |= kSymDefined | kSymAbsolute;
    return s;
}
