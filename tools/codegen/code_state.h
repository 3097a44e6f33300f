// The code state of the function being generated (with its checkpoint),
// the register vocabulary, operand forms and the small node, number and
// text routines of the expression code.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tools/codegen/function_text.h"
#include "tools/codegen/trees.h"

// Live values of the code state (the label counter, the text positions,
// the frame words and `page_use` live in function_text.h and `func`).
extern int32_t code_size;
extern int32_t short_frame_refs;
extern int32_t push_depth;
// Registers that still hold their entry values: func.entry_register_mask.
uint16_t& entry_regs();
// The highest label given to a string literal (restores never go below it).
extern Label literal_label_floor;

struct CodeState {
    Label next_label = 0;
    uint16_t entry_regs = 0;
    int32_t code_size = 0;
    int32_t short_frame_refs = 0;
    int32_t text_mark = 0;
    int32_t text_pos = 0;
    int32_t frame_low = 0;
    int32_t frame_top = 0;
    int32_t push_depth = 0;
    uint16_t tag = 0;
    uint16_t page_use = 0;
};
void save_code_state(CodeState& state, uint16_t tag);
uint16_t restore_code_state(const CodeState& state);
// Resets the state at the start of a function.
void reset_code_state();

// RegisterMask bits.
using RegisterMask = unsigned;
constexpr RegisterMask kRegD = 0x01, kRegX = 0x02, kRegY = 0x04, kRegDpage = 0x08,
                       kRegEpage = 0x10, kRegSP = 0x20, kRegPpage = 0x40, kRegGpage = 0x80;
// The registers no longer hold their entry values.
void drop_entry(RegisterMask m);

// OperandForm bits.
using OperandForm = unsigned;
constexpr OperandForm FORM_IND = 0x0001, FORM_MEM = 0x0002, FORM_IMM = 0x0004,
                      FORM_IND_ACC = 0x0008, FORM_XY = 0x0010, FORM_SP = 0x0020,
                      FORM_D_OFS = 0x0040, FORM_D = 0x0080, FORM_REG_OFS = 0x0100,
                      FORM_BOOL_BIT = 0x0800, FORM_PAGED = 0x2000, FORM_GLOBAL = 0x4000;
// Forms a template class kind accepts (immediates for the constant classes).
OperandForm class_forms(uint8_t operand_class);

// Register classes (RegisterClass, the addr_class byte).
std::string_view class_register_name(int cls);
std::string_view mask_register_name(RegisterMask mask);
int register_of_mask(RegisterMask mask);
RegisterMask class_register_mask(int cls);

OperandForm operand_class(const CodeNode* v, unsigned free);
OperandForm tree_operand_class(const CodeNode* n, unsigned free);
// The page register that reaches memory of the space `at` (an operand's
// attributes), and its name.
RegisterMask page_register_of(unsigned at);
RegisterMask page_register_bit(const CodeNode* v);
std::string_view page_register_text(RegisterMask reg);
std::string_view page_register_name(const CodeNode* v);
// The window of a page register spans 1 << bits bytes (GPAGE: a 64 KB page
// of the global space).
int page_window_bits(RegisterMask reg);
RegisterMask loc_registers(const CodeNode* v, bool with_page);
RegisterMask take_lowest_register(RegisterMask m);
inline RegisterMask prefer_registers(RegisterMask a, RegisterMask b) { return (a & b) ? (a & b) : b; }
bool register_argument_intact();
// Writer notation of a compiler label: ">" and the octal digits, lowest first.
std::string label_ref(unsigned label);

// Adds the frame references sized short so far to their items (the frame
// no longer fits 5-bit offsets).
void commit_short_frame_refs();

// Node helpers.
void clear_node(CodeNode* n);
void set_loc(CodeNode* n, TypeWord type, SpaceFlags space, int cls, int level);
void init_op_node(CodeNode* n, int op, TypeWord type, SpaceFlags space, CodeNode* left, CodeNode* right);
inline CodeNode* left_of(const CodeNode* n) { return n->desc.aux; }
inline CodeNode* right_of(const CodeNode* n) { return n->desc.right; }
CodeNode* take_address_of(CodeNode* n);
SpaceFlags lvalue_space(const CodeNode* n);
RegisterMask register_variable_mask(const CodeNode* n);
SpaceFlags normalize_space_flags(SpaceFlags s);

// Predicates.
bool is_plain_constant(const CodeNode* n);
bool is_integer_leaf(const CodeNode* n);
bool is_address_constant(const CodeNode* n);
bool is_external_name(const char* name);
inline bool is_bitfield_type(int t) { return t == 4 || t == 7 || t == 13; }
// Unsigned type codes; bit-fields are unsigned in this C (an int or long
// field is promoted to unsigned int or unsigned long).
inline bool is_unsigned_code(int t) { return t == 2 || t == 4 || t == 5 || t == 7 || t == 8 || t == 13; }
inline bool is_struct_or_double(int t) { return t == 14 || t == 10; }
// Operators that store into their left operand.
inline bool is_assignment_op(int op) { return (op >= 134 && op <= 142) || op == 145 || op == 146; }
inline bool passes_operand_form(int op) { return op == 107 || is_assignment_op(op); }
inline bool has_name(const char* name) { return name && *name; }

// Numbers.
std::string number_text(int32_t value, int base);
std::string number_text_a(int32_t value, int base);
uint32_t bitfield_mask(TypeWord type);
// Converts a host double (8 little-endian bytes as read) into the target's
// big-endian IEEE form: a double, or a float in bytes 0-3 with 4-7 zero.
void pack_target_float(std::span<uint8_t, 8> bytes, bool as_double);

// Type mappings: to unsigned, promotion, rank.
extern const uint8_t kToUnsigned[16];
extern const uint8_t kPromote[16];
inline int type_rank(int t) { return t == 13 ? 3 : 2 * t; }
