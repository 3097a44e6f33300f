// Token scanner of operands: works on the current statement text through a
// read position, with pushed-back tokens and literal substitution.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct AsmSymbol;

// AsmToken codes.
enum : int {
    kTokNone = 0,
    kTokComma = 1,
    kTokColon = 2,
    kTokRegister = 3,
    kTokString = 5,
    kTokFnPage = 6,
    kTokFnHigh = 7,
    kTokFnLow = 8,
    kTokFnStrlen = 9,
    kTokFnPhigh = 10,
    kTokFnPlow = 11,
    kTokFnDefined = 12,
    kTokOctalPrefix = 21,
    kTokHash = 23,
    kTokLParen = 24,
    kTokRParen = 25,
    kTokLBracket = 26,
    kTokRBracket = 27,
    kTokSymbol = 28,
    kTokNumber = 29,
    kTokEnd = 30,
    kTokHexPrefix = 31,
    kTokNot = 51,
    kTokComplement = 52,
    kTokMul = 65,
    kTokDiv = 66,
    kTokPercent = 67,  // binary prefix, or remainder as an operator
    kTokShl = 70,
    kTokShr = 71,
    kTokLt = 72,
    kTokLe = 73,
    kTokGt = 74,
    kTokGe = 75,
    kTokEq = 76,
    kTokNe = 77,
    kTokAnd = 78,
    kTokXor = 79,
    kTokOr = 80,
    kTokLogAnd = 81,
    kTokLogOr = 82,
    kTokPlus = 100,
    kTokMinus = 101,
};

// Values of the last token read.
struct AsmTokenValue {
    std::string text;           // string token (at most 255 characters)
    int32_t number = 0;         // number token
    AsmSymbol* symbol = nullptr;
    int reg = 0;                // register number
};
extern AsmTokenValue asm_token;

// Makes `text` the statement being scanned, at `position`; empties the
// pushed-back tokens. The text is not copied: it must outlive its scanning.
// The scanner's state, read and set by the inline steps below.
namespace scanner_detail {
extern std::string_view text;  // the caller's line or a literal's text
extern size_t pos;             // the read position in it
extern int pushed_count;       // pushed-back tokens
extern int saved_count;        // literals being substituted
}  // namespace scanner_detail

inline void scanner_set_line(std::string_view text, size_t position = 0) {
    scanner_detail::text = text;
    scanner_detail::pos = position;
    scanner_detail::pushed_count = 0;
    scanner_detail::saved_count = 0;
}
inline size_t scanner_position() { return scanner_detail::pos; }
inline void scanner_set_position(size_t position) { scanner_detail::pos = position; }
// The unread rest of the current text (after pushed-back tokens are dropped).
inline std::string_view scanner_rest() {
    scanner_detail::pushed_count = 0;
    std::string_view t = scanner_detail::text;
    return t.substr(scanner_detail::pos < t.size() ? scanner_detail::pos : t.size());
}
// Skips the rest of the statement (the position goes to its end).
void scanner_skip_statement();
// Skips blanks and tabs.
void scanner_skip_blanks();
// The whole current text.
inline std::string_view scanner_text() { return scanner_detail::text; }

int asm_read_token();
// Reads the next token and tells whether it ends the statement (a comment,
// the line's end); a token that does not is consumed as asm_read_token does.
bool scanner_at_end();
void asm_unread_token(int token);
// Reads a token; records "syntax error" and pushes it back unless it is `expected`.
bool asm_expect_token(int expected);
// Position of the first character not consumed (the oldest pushed-back token's start).
size_t scanner_unread_position();
// Empties pushed-back tokens and the substitution stack.
void asm_reset_scanner();
// Reads a number in `radix` after a @, $ or % prefix (blanks skipped); false with "bad constant".
bool scanner_read_prefixed_number(int radix, int32_t& value);
// Reads a name (letters, digits, "_", "$", ".") at the position; empty when none.
std::string_view scanner_read_name();

// Default radix of numbers without a radix letter (10 at each pass start; `base`).
void set_default_radix(int radix);
int default_radix();
// C number suffixes are skipped while a #define value is read.
void set_define_mode(bool on);

// The text of a register name is a reserved symbol whose value is the register number.
AsmSymbol* define_reserved_symbol(std::string_view name, int32_t value);
