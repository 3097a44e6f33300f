// Entry points that the body emission calls in the expression code, the
// framing and the call code. The code templates and expression generation
// provide them; until then codegen_standin.cpp holds minimal versions.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/codegen/function_text.h"
#include "tools/codegen/trees.h"

// Generates an expression statement for its side effects; returns its
// kind-160 item (or null when nothing was generated).
CodeItem* gen_void_expr(CodeNode* root);
// Appends a statement of in-line assembly text; returns its item.
CodeItem* gen_text_statement(std::string_view text);
// A branch record of the function body (kinds 135-143): compares left with
// right and branches to `target`. Returns the first of the items it made
// (linked by `next`), or null.
CodeItem* gen_branch_record(int kind, LabelBlock* target, CodeNode* left, CodeNode* right);
// Writes the function's head (label, markers, debug texts, frame set-up)
// and returns its epilogue in writer notation.
std::string write_prologue();
// A fresh frame slot of `size` bytes: its (negative) frame offset.
int32_t alloc_frame_temp(int size);
// True for a built-in function that the generator implements itself.
bool is_builtin_function(std::string_view name);
// Resets the code state at the start of a function.
void begin_function_code();
