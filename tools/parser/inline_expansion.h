// Inline expansion of functions declared inline. The tokens of an inline
// function's body are recorded while its definition is read; a call that
// makes up a whole expression statement ("f(a);" or "x = f(a);") is then
// replaced by a block that reads those tokens again with the parameters as
// locals assigned from the arguments. A return inside the expansion assigns
// the call's destination and jumps to the end of the block. Calls anywhere
// else stay calls of the function, which is still written.
#pragma once

struct StatementNode;
struct SymbolNode;

// Starts and ends the recording of an inline function's body (the tokens
// after its "{" up to its closing "}"). `keep` is false when the definition
// had errors: nothing is kept then.
void start_inline_recording(SymbolNode* function);
void finish_inline_recording(SymbolNode* function, bool keep);

// Whether the function's body was recorded for expansion.
bool inline_body_recorded(const SymbolNode* function);
// Whether the function is not written at all, so that every call of it must
// be expanded: a recorded function with parameters (they are locals of each
// expansion). One without parameters is also written and called as usual
// where a call cannot be expanded.
bool inline_function_replaces_calls(const SymbolNode* function);

// Turns "return f(a);" of an inline f into the expansion followed by the
// return of its value; false when the statement is not such a return.
bool expand_inline_return(StatementNode* statement);

// Replaces the expression statement `statement` by the expansion of the
// inline call it consists of; false when it is not such a statement.
bool expand_inline_statement(StatementNode* statement);

// The head of the identifier list when a function definition begins (the
// names an expansion may see).
void note_file_scope(SymbolNode* head);

// True while the body of an expansion is being read.
bool inline_expansion_active();
// Turns a return statement read inside an expansion into the jump to the
// expansion's end (storing its value in the call's destination first).
void make_expansion_return(StatementNode* statement);

// Forgets every recorded body (program start and tests).
void reset_inline_expansion();
