// The token scanner: turns the expanded preprocessing tokens into the tokens
// that the declaration, statement and expression parsers read.
//
//  - Keywords get codes 128..159, identifiers are interned (equal names share
//    one InternedName, so parsers compare names by pointer).
//  - Numeric and character constants are typed and converted; string literals
//    are decoded into the literal pool, adjacent ones joined.
//  - A ring of three Token records gives up to three tokens of push-back.
//  - expect_token checks for one token and resynchronises after an error.
//  - Tokens can be recorded and replayed (inline expansion of functions).
//  - switch_token_source reads a given token list instead of the input
//    (#if expressions, pragma bodies).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/parser/logical_lines.h"

// Token codes. Punctuators and identifiers use the same numbers as the
// preprocessing-token kinds.
enum TokenCode : uint16_t {
    T_NONE = 0,
    T_COMMA = 1, T_COLON = 2, T_SEMICOLON = 3, T_STRING = 4, T_AT = 5, T_DOT = 6,
    T_ELLIPSIS = 7, T_ARROW = 8, T_QUESTION = 9, T_LPAREN = 10, T_RPAREN = 11,
    T_LBRACKET = 12, T_RBRACKET = 13, T_INC = 14, T_DEC = 15, T_LBRACE = 16, T_RBRACE = 17,
    T_IDENTIFIER = 18, T_HASH = 20, T_HASHHASH = 21, T_ASM_TEXT = 31, T_BACKSLASH_HASH = 52,
    T_NOT = 61, T_TILDE = 62, T_SLASH = 68, T_PERCENT = 69, T_SHL = 70, T_SHR = 71,
    T_CARET = 73, T_BAR = 74, T_LT = 75, T_GE = 76, T_GT = 77, T_LE = 78, T_EQ = 79,
    T_NE = 80, T_ADD_ASSIGN = 81, T_SUB_ASSIGN = 82, T_MUL_ASSIGN = 83, T_DIV_ASSIGN = 84,
    T_MOD_ASSIGN = 85, T_SHL_ASSIGN = 86, T_SHR_ASSIGN = 87, T_AND_ASSIGN = 88,
    T_XOR_ASSIGN = 89, T_OR_ASSIGN = 90, T_ANDAND = 91, T_OROR = 92, T_INLINE = 93,
    T_RESTRICT = 94,  // -c99 only: a qualifier that changes no code here
    T_ASSIGN = 95, T_PLUS = 97, T_MINUS = 98, T_STAR = 99, T_AMP = 104,
    // Keywords, in the order of the keyword table.
    T_AUTO = 128, T_BREAK, T_CASE, T_CHAR, T_CONST, T_CONTINUE, T_DEFAULT, T_DO, T_DOUBLE,
    T_ELSE, T_ENUM, T_EXTERN, T_FLOAT, T_FOR, T_GOTO, T_IF, T_INT, T_LONG, T_REGISTER,
    T_RETURN, T_SHORT, T_SIGNED, T_SIZEOF, T_STATIC, T_STRUCT, T_SWITCH, T_TYPEDEF, T_UNION,
    T_UNSIGNED, T_VOID, T_VOLATILE, T_WHILE = 159,
    // Constants.
    T_INT_CONST = 160, T_UINT_CONST = 161, T_LONG_CONST = 162, T_ULONG_CONST = 163,
    T_FLOAT_CONST = 166, T_DOUBLE_CONST = 167,
    T_END = 255,
};

// An interned identifier: equal names share one record.
struct InternedName {
    std::string text;
    mutable bool has_symbol = false;  // set once a symbol is installed under the name
};

// One literal of the pool (string literals and real constants).
struct LiteralPoolEntry {
    const std::string* owner = nullptr;  // constant section in force when read, or none
    uint16_t uses = 0;          // further uses (0: used once)
    uint16_t label = 0;         // set by the intermediate-file writer
    uint8_t variant_bits = 0;   // kept for the writer
    uint8_t written_flags = 0;  // kept for the writer
    std::string bytes;          // decoded characters (no terminating zero), or 8 bytes of a double
    bool real = false;          // the 8 bytes of a double: never shared with a string
    uint16_t length() const { return uint16_t(bytes.size()); }
};

struct Token {
    uint16_t code = T_NONE;
    int32_t line = 0;
    uint16_t column = 0;   // offset in its physical line, from 0; asm text: bit 15
                           // marks the first line of an #asm block
    uint16_t length = 0;   // length of the source text (asm text: of the joined text)
    uint32_t value = 0;    // integer and character constants
    const InternedName* name = nullptr;   // identifiers
    LiteralPoolEntry* literal = nullptr;  // string literals and real constants
    std::shared_ptr<const std::string> asm_text;  // asm text (code 31)
};

// The keyword table: counted texts, codes 128 upwards in table order.
struct Keyword {
    const char* text;
    uint16_t code;
};
extern const Keyword kKeywords[32];

// ---- Reading tokens ----
// The next token: a record of the ring, valid until three more tokens are read.
const Token& next_token();
// Pushes the last token back (at most three; a fourth is fatal, "token overflow").
void unget_token();
// The number of tokens pushed back and not yet read again (0 to 3).
int pushed_back_token_count();
// Reads a token of `code`; otherwise reports "missing %s"/"syntax error",
// resynchronises when resync_token is set, and returns the pushed-back token.
const Token& expect_token(uint16_t code);
// Token code to which expect_token skips after an error (0 none, 255 statement level).
extern uint16_t resync_token;

// Reads `list` instead of the input (the state is saved); delivers the end
// token when it is used up. `end_token_source` restores the state and returns
// the code of the token or preprocessing token at which reading stopped.
void switch_token_source(PpList list);
uint16_t end_token_source();

// ---- Recording and replay ----
enum TokenMode { TOKEN_NORMAL = 0, TOKEN_RECORDING = 1, TOKEN_REPLAY = 2 };
struct RecordedToken {
    Token token;
    std::string file;         // the file name the token was read under
    std::string literal_bytes;  // string literals and reals: the pooled bytes
};
extern int token_mode;
extern std::vector<RecordedToken> token_record_list;
extern size_t token_replay_position;

// ---- Names and literals ----
const InternedName* intern_name(std::string_view text);
// Pools `bytes` under the current owner; an identical entry is reused (uses + 1).
// The pool entry of a string (real false) or of a real constant's 8 bytes:
// equal bytes share an entry only within one kind, since a string and a real
// are labelled and written in different forms.
LiteralPoolEntry* pool_literal(std::string_view bytes, bool real = false);
// Joins the literal of `earlier` with `later`; parts used only here leave the pool.
LiteralPoolEntry* pool_concat_literal(LiteralPoolEntry* earlier, LiteralPoolEntry* later);
// The pool, newest first.
const std::list<LiteralPoolEntry>& literal_pool();
// The constant section that new literals belong to.
void set_literal_owner(const std::string* owner);

// ---- Constants ----
struct NumberValue {
    uint16_t code = T_INT_CONST;  // 160..163, 166, 167
    uint32_t value = 0;           // integers
    double real = 0.0;            // reals
};
// Converts a preprocessing number, reporting the constant's errors.
NumberValue convert_number(std::string_view text);
// While on, int and unsigned int act as long and unsigned long, as in the
// operands of #if and #elif: an integer constant typed int (unsigned int)
// is a long (unsigned long), a character constant is a long, and the
// integral promotion widens to long (promoted_type).
void set_long_int_constants(bool on);
bool long_int_constants_on();
// Decodes the escapes of the text between the quotes of a literal.
std::string decode_escapes(std::string_view text);
// The value of a character constant (with its quotes, optional L prefix).
int32_t character_constant_value(std::string_view text);

// Position of the last token delivered (for diagnostics).
const Token* last_token();

void reset_scanner();
