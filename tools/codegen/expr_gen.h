// Expression code generation: gen_node and the routines it calls.
#pragma once
#include <cstdint>

#include "tools/codegen/code_state.h"
#include "tools/codegen/templates.h"

// Control bits of a want mask (besides the OperandForm bits).
constexpr unsigned WANT_VOID = 0x0200;
constexpr unsigned WANT_OVERWRITE = 0x0400;
constexpr unsigned WANT_LAST_USE = 0x1000;
constexpr unsigned WANT_DISPOSABLE = 0x8000;
// Control bits of a free mask.
constexpr unsigned FREE_STATEMENT = 0x0200;
constexpr unsigned KEEP_D = 0x0400;

// Generates `node` into a form of `want`, using the registers of `free`, as
// type code `type` (0: its own). Returns the registers still free, or 0.
unsigned gen_node(CodeNode* node, unsigned want, unsigned free, int type);
// Bounds the work spent on one statement's tree of `nodes` nodes: the
// evaluation orders are tried again and again in nested moves, and a
// tree no file of the parser holds can make their number explode. Past
// the bound the run ends with "expression too complex". The reader starts
// each statement's count (with 0 nodes while the tree is being read).
void limit_generation_work(uint64_t nodes);
// The fixed part of that bound (0: the usual one), for a harness that runs
// the generator on many damaged inputs in its own process.
void set_generation_work_base(uint64_t base);
// gen_node keeps the attempts that failed in the current statement: a
// subtree asked for again in the same way, in the same state and with its
// nodes as they were, gets the failure's marks back without being generated
// again. Forgotten when the statement starts and whenever nodes are freed.
void forget_failed_attempts();
// A compare with zero first tries its left operand alone, for the flags its
// last instruction leaves; when they do not tell, the operand is generated
// again within the compare. A compare under calls nested in each other's
// arguments is generated again with each outer attempt, and the doubling at
// every level explodes: the operands whose flags did not tell are kept for
// the statement (forgotten with the failed attempts), and such an operand
// goes straight to the compare.
bool flags_did_not_tell(const CodeNode* operand);
void note_flags_did_not_tell(const CodeNode* operand);
// The same for the evaluation orders of a template operator: the orders
// (bit n for order n) that found no way in an attempt that then succeeded
// with a later one, by node and request, for the statement.
unsigned& dead_orders(const CodeNode* node, unsigned want, unsigned free);
// Whether a call is in the subtree of `node`.
bool subtree_has_call(const CodeNode* node);

// Operators that templates implement, with the evaluation orders.
unsigned gen_by_template(CodeNode* node, unsigned want, unsigned free, const TemplateEntry* entry);
unsigned gen_shared_base(CodeNode* node, unsigned want, unsigned free, const TemplateEntry* entry);
bool same_tree(const CodeNode* a, const CodeNode* b);
// Pushes an operand's registers (and page) or copies its value into the
// frame; `keep_place` pushes the place of a double behind a page window,
// which is else copied.
unsigned spill_value(CodeNode* node, unsigned want, unsigned free, bool keep_place = false);
// Copies an operand's value into a temporary of the frame, which it then is.
unsigned copy_to_frame(CodeNode* node, unsigned free);
// Whether a spill copies the operand's value: a double behind a page window.
bool spilled_as_copy(const OperandDesc& loc);

// Forcing values into usable forms.
unsigned force_value(CodeNode* node, unsigned want, unsigned free, int type);
bool alloc_value_reg(OperandDesc& loc, unsigned want, unsigned free, int type, CodeNode* node);
unsigned fold_index_offset(CodeNode* node, unsigned free, bool force);
bool same_desc(const OperandDesc& a, const OperandDesc& b);
// Nesting limit of moves.
extern int move_depth;

// Assignments.
unsigned gen_assignment(CodeNode* node, unsigned want, unsigned free, unsigned dest);
unsigned gen_post_step(CodeNode* node, unsigned want, unsigned free);
unsigned gen_mem_copy(CodeNode* node, unsigned free);
const TemplateEntry* eeprom_store_entry(const CodeNode* node);

// Conditions used as values, and calls.
unsigned gen_condition_value(CodeNode* node, CodeNode* test, CodeNode* when_true, CodeNode* when_false,
                             unsigned want, unsigned free);
unsigned gen_call(CodeNode* node, unsigned want, unsigned free);

// Bit-field bit operations, special arithmetic forms and far pointer
// arithmetic: each gives 0 when its form does not apply.
unsigned gen_bit_copy(CodeNode* node, unsigned want, unsigned free);
unsigned gen_bit_from_condition(CodeNode* node, unsigned want, unsigned free);
unsigned gen_pow2_divide(CodeNode* node, unsigned want, unsigned free);
unsigned gen_char_op(CodeNode* node, unsigned want, unsigned free);
unsigned gen_widening_mul(CodeNode* node, unsigned want, unsigned free, CodeNode* accumulate);
unsigned gen_long_shift(CodeNode* node, unsigned want, unsigned free);
unsigned gen_long_high_word_op(CodeNode* node, unsigned want, unsigned free);
unsigned gen_far_add(CodeNode* node, unsigned want, unsigned free);
void settle_far_sum(CodeNode* node);
unsigned load_page_register(CodeNode* node, unsigned free);
