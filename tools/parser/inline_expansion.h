// Inline expansion of functions declared inline. The tokens of an inline
// function's body are recorded while its definition is read; each call of it
// is then replaced, while the calling statement is read, by a block that reads
// those tokens again with the parameters bound to the arguments. A return
// inside the expansion assigns the call's destination (the assigned variable
// or a temporary) and jumps to the end of the block; the call's place in the
// expression reads that destination.
//
// The blocks run before the statement's expression: an expression statement
// or a return becomes a block of them followed by the statement; the test of
// an if, a loop or a switch carries them in a statement wrapper (op 254)
// whose left operand holds them, so that a loop runs them before each test.
// A call on the right of && or || or in a branch of ?: runs only when C says
// it does: the operator becomes an if statement that assigns a temporary.
#pragma once

#include <cstdint>
#include <vector>

struct ExprNode;
struct StatementNode;
struct SymbolNode;

// Starts and ends the recording of an inline function's body (the tokens
// after its "{" up to its closing "}"; the "{" is the last token read when
// the recording starts). `keep` is false when the definition
// had errors: nothing is kept then. `parameters` are the body's parameters:
// their use counts and their assigned and address-taken flags decide at each
// call whether an argument is bound by assignment or substituted.
void start_inline_recording(SymbolNode* function, int32_t start_line);
void finish_inline_recording(SymbolNode* function, bool keep, const std::vector<SymbolNode*>& parameters);

// Whether the function's body was recorded for expansion.
bool inline_body_recorded(const SymbolNode* function);
// Whether the function is not written at all, so that every call of it must
// be expanded: a recorded function with parameters (they are locals of each
// expansion). One without parameters is also written.
bool inline_function_replaces_calls(const SymbolNode* function);

// Notes that the output names `function` (its address is taken, or a call of
// it stays a call). A function whose calls are all expanded is not written;
// one the output names must exist: it is written at the end of the unit.
void note_function_named(const SymbolNode* function);
// Writes, as functions of their own, the inline functions the output named
// and that are not written yet (also those the written bodies name).
void write_named_inline_functions();

// Expands the inline calls of the expression at `slot`, the expression of
// one statement; `value_needed` when its value is used (tests, returns). The
// expression becomes a statement wrapper carrying the expansions. `counted`:
// the expression is a whole statement's (temporaries are freed after it);
// nothing is done then unless it holds an inline call and the tokens after it
// have not been read yet.
void wrap_inline_calls(ExprNode** slot, bool counted, bool value_needed);

// Turns the expression statement or return `statement` whose expression
// carries expansions (or holds inline calls still to expand, as an
// initialiser does once its declaration is read) into a block of the
// expansions followed by the statement; false when there is nothing to do.
bool expand_inline_statement(StatementNode* statement);
bool expand_inline_return(StatementNode* statement);

// The head of the identifier list when a function definition begins (the
// names an expansion may see).
void note_file_scope(SymbolNode* head);

// True while the body of an expansion is being read.
bool inline_expansion_active();
// Turns a return statement read inside an expansion into the jump to the
// expansion's end (storing its value in the call's destination first).
void make_expansion_return(StatementNode* statement);

// The expansions that stay inside statement wrappers are not reached by the
// passes that walk the statement tree: after the function's statement walk
// and frame layout, this walks them and lays out their locals below every
// other local of the frame. Forgets them afterwards.
void finish_wrapped_expansions(void (*walk)(StatementNode*));
// Forgets the wrapped expansions of a function that is not written.
void forget_wrapped_expansions();

// Forgets every recorded body (program start and tests).
void reset_inline_expansion();
