// Entry points that the body emission calls in the expression code, the
// framing and the call code: value_force.cpp (gen_void_expr,
// alloc_frame_temp), calls.cpp (gen_text_statement, begin_function_code),
// builtins.cpp (is_builtin_function), conditions.cpp (gen_branch_record) and
// framing.cpp (write_prologue).
//
// What those phases find here for their own use:
//   trees.h          CodeNode, OperandDesc, TypeWord, SpaceFlags, FunctionInfo
//                    (`func`: name, flags, frame, page_use, register masks ...)
//   nodes.h          new_node, free_chain (the statement's node chain)
//   function_text.h  CodeItem, LabelBlock, FunctionText (`ftext`), text_append,
//                    new_code_item, find_label, take_label and `next_label`
//   branch_sizing.h  `epilogue_size`, set by write_prologue
//   asm_writer.h     asm_printf, call_helper, note_helper, helper_jump_text,
//                    note_xref, write_marker, `uses_sgconst`/`uses_sgdata`
//   sections.h       select_section, request_new_section
//   global_records.h constant_label, page_registers_defined, open switches
//   debug_text.h     the directive texts; function_loop.h append_item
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
