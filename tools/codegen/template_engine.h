// Template matching and expansion: picks the row for an operator node,
// prepares its operands and turns the row's text into code in the function
// text buffer.
#pragma once
#include <cstdint>
#include <string_view>

#include "tools/codegen/code_state.h"
#include "tools/codegen/templates.h"

// Condition-code tests the next compare must support (bits 0x08, 0x10, 0x20).
extern uint8_t cc_needed;
// Result flags of the last expansion: 1 X and Y were exchanged, 2 the
// result must be moved from X to Y.
extern unsigned expansion_flags;
// The index register that moves prefer (2 for X), 0 for no preference.
extern unsigned preferred_index_reg;

const TemplateEntry* match_template(CodeNode* n, bool evaluated, unsigned free);
// by_value: the row converts the operand by its value (a real result), so a
// constant fits a narrower class only when that class holds its value.
bool class_fits(const CodeNode* n, OperandClass c, OperandForm forms, int type, bool by_value = false);
// `value_used`: the parent uses the node's value (not a statement alone).
unsigned apply_template(CodeNode* n, const TemplateEntry& row, unsigned* free, bool value_used);
// Expands `text` (without header) for node `n`; 1 on success, 0 on failure.
int expand_template(CodeNode* n, std::string_view text, unsigned free);
bool template_condition(CodeNode* n, unsigned free, char c);
// Width selectors of emit_operand.
enum OperandWidth : char { kWidthByte = 'B', kWidthWord = 'W', kWidthHigh16 = 'S', kWidthHighByte = 'H' };
int emit_operand(const CodeNode* v, int adjust, char width, char mask_mode = '#', bool full_value = false);
// Writes a call of the routine named after "K" in `text`; returns the
// number of characters of `text` used. `page_marks` is the pending page
// register bit, if any.
size_t emit_library_call(std::string_view text, RegisterMask page_marks = 0);

unsigned pull_pushed_value(CodeNode* v, unsigned free, bool pop);
unsigned load_operand_address(CodeNode* v, unsigned free);
unsigned load_double_addresses(CodeNode* n, unsigned free);
unsigned move_address(CodeNode* target, CodeNode* v, unsigned free);
// An operand whose whole address (its name, its offset and, for a local, the
// frame's) is now in its register: it lies at offset 0 from it.
void address_in_register(OperandDesc& d);

// Services the engine takes from the expression code.
bool same_location(const CodeNode* a, const CodeNode* b);
unsigned move_value(CodeNode* target, CodeNode* v, unsigned free);
void emit_gpage_setup(unsigned locked);
