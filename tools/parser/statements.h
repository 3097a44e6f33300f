// Statements: the statement tree of a function body, labels and case lists,
// break and continue targets, block scopes with their locals, reachability
// ("W4unreachable code") and the loop bookkeeping.
#pragma once

#include <cstdint>
#include <string>

#include "tools/parser/symbols.h"

struct ExprNode;

// Statement kinds: the keyword's token code where there is one.
enum StatementKind : uint8_t {
    STMT_EXPRESSION = 0,
    STMT_PLAIN = 1,  // settled if/while/switch: the expression, then the body
    STMT_BLOCK = 16,
    STMT_ASM = 31,
    STMT_BREAK = 129,
    STMT_CONTINUE = 133,
    STMT_DO = 135,
    STMT_FOR = 141,
    STMT_GOTO = 142,
    STMT_IF = 143,
    STMT_RETURN = 147,
    STMT_SWITCH = 153,
    STMT_WHILE = 159,
    STMT_COUNTED_LOOP = 176,
    STMT_PENDING_INLINE = 253,
};

enum StatementFlag : uint16_t {
    STMT_BREAK_USED = 0x1,
    STMT_CONTINUE_USED = 0x2,
    STMT_HAS_GOTO = 0x4,
    STMT_NO_EXIT = 0x8,
    STMT_UNREACHABLE = 0x10,
    STMT_CASE_LABELLED = 0x20,
    STMT_CONTAINS_LABEL = 0x40,
    STMT_MAKES_CALLS = 0x80,
    STMT_VARIABLE_USED = 0x100,
    STMT_VARIABLE_ASSIGNED = 0x200,
    STMT_KNOWN_COUNT = 0x400,
    STMT_RETURN_TARGET = 0x800,
    // for: its initialisation was the expression statement before it, whose
    // position record stands for it (no position of its own)
    STMT_INIT_BEFORE = 0x1000,
};

struct StatementNode;

// One asm text of an assembly statement.
struct AsmText {
    std::string text;
};

struct StatementNode {
    StatementNode* link = nullptr;            // pool chain
    StatementNode* next_statement = nullptr;  // next in the same list
    ExprNode* expr = nullptr;  // test of if/while/do/for/switch; expression; return value
    // if: then part; loops, switch: body; block: first statement; break and
    // continue: the statement left or continued.
    StatementNode* body = nullptr;
    SymbolNode* target_label = nullptr;  // goto: the label symbol
    const AsmText* asm_text = nullptr;   // asm: the text
    StatementNode* alt = nullptr;        // if: else part; block: next block of the function
    ExprNode* init = nullptr;            // for: the initialisation
    SymbolNode* cases = nullptr;         // switch: its case list (ascending values)
    ExprNode* increment = nullptr;       // for: the increment
    SymbolNode* locals = nullptr;        // block: the symbols declared in it
    StatementNode* next_switch = nullptr;  // switch: the next switch of the function
    const std::string* file = nullptr;     // source file name current at the statement
    int32_t line = 0, end_line = 0;
    int32_t test_line = 0;  // do: "(" after while; for: first ";"; asm: text length
    int32_t incr_line = 0;  // for: second ";"
    uint16_t column = 0, end_column = 0, test_column = 0, incr_column = 0;
    uint16_t flags = 0;
    uint16_t label = 0;  // label number when targeted by a label, case or default
    // block: the labels around its code when the debug tables give its
    // locals the block's address range (0 when they do not)
    uint16_t scope_begin = 0, scope_end = 0;
    uint8_t kind = 0;
};

// ---- Statement pool ----
StatementNode* new_statement_node(unsigned kind);
// A new statement covering the same source text as `at` (file, start, end).
StatementNode* new_statement_spanning(unsigned kind, const StatementNode* at);
void release_statement_nodes();
void pin_statement_nodes();

// Parses one statement. Targets: innermost loop (continue), innermost loop
// or switch (break); null outside.
StatementNode* parse_statement(StatementNode* continue_target, StatementNode* break_target,
                               StatementNode* previous);
// Parses a compound statement after "{". `block` null: a function body
// (the scope stops are those the function definition set).
StatementNode* parse_compound_statement(StatementNode* continue_target,
                                        StatementNode* break_target, StatementNode* block);
// Adds a case (STORAGE_CASE) or default (STORAGE_DEFAULT) label of the current switch.
void add_case_label(unsigned kind, int32_t value, StatementNode* statement);
// The type a switch compares its selector and its cases in: the selector's
// promoted type (int for the char types, unsigned int for unsigned short).
TypeKind switch_compare_kind(const TypeNode* selector);
// 16 when the statement and everything in it were marked unreachable, else 0.
int mark_unreachable(StatementNode* statement);

// Per-function state of the statement parser.
struct FunctionState {
    SymbolNode* function = nullptr;   // the function being defined
    TypeNode* result_type = nullptr;  // its result type
    StatementNode* first_block = nullptr;  // the chain of blocks (through alt)
    StatementNode* last_block = nullptr;
    StatementNode* first_switch = nullptr;
    StatementNode* last_switch = nullptr;
    StatementNode* current_switch = nullptr;  // the switch whose case list is being built
    int loop_depth = 0;
};
extern FunctionState function_state;

void reset_statements();
