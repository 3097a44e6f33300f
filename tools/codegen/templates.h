// The code template table: per-operator lists of rows that select machine
// code for a node by the shapes and types of its operands.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct CodeNode;

// One template row. `slot` is 0 for a text row; for a row with TF_HANDLER it
// is the handler slot, or 0x40 plus a count for a skip row. `text` is the
// template text, the handler's argument, or the skip row's condition
// ("?c" or "?c?", empty for an unconditional skip).
struct TemplateEntry {
    uint8_t left = 0;
    uint8_t right = 0;
    uint8_t flags = 0;
    uint8_t slot = 0;
    const char* text = "";
};

// TemplateFlag bits (the meanings for the compare operator 174 in the second names).
enum TemplateFlag : uint8_t {
    TF_D = 0x01,
    TF_S12X = 0x02,
    TF_CC = 0x04,
    TF_X = 0x08,
    CC_EQ = 0x08,
    TF_INLINE = 0x10,
    CC_SIGNED = 0x10,
    CC_UNSIGNED = 0x20,
    TF_CC_ONLY = 0x40,
    TF_HANDLER = 0x80,
};

inline bool is_skip_row(const TemplateEntry& row) {
    return (row.flags & TF_HANDLER) && (row.slot & 0x40);
}

// OperandClass: constant classes 0x00-0x0F and 0x20-0x2F, else kind (high
// nibble) and type code (low nibble).
using OperandClass = uint8_t;
inline int class_kind(OperandClass c) { return c >> 4; }
bool is_constant_class(OperandClass c);

constexpr int kTemplateListCount = 15;
constexpr int kTemplateOperatorCount = 29;
// The lists, in the order multiply, divide, remainder, add, subtract, shift
// left, shift right, and, xor, or, complement, negate, compare, assign,
// structure copy.
extern const std::span<const TemplateEntry> kTemplateLists[kTemplateListCount];

struct TemplateOperator {
    uint8_t op;
    uint8_t flags;  // 0x02 left/result signedness free, 0x01 right signedness free
    uint8_t list;
};
extern const TemplateOperator kTemplateOperators[kTemplateOperatorCount];
// The operator's entry, or null for an operator without templates.
const TemplateOperator* find_template_operator(int op);

// A handler builds the text of a row at generation time: it receives the
// node, the free registers, the row and the caller's free set (which it may
// change), and returns the text or nothing (the row then fails).
using TemplateHandler = std::optional<std::string> (*)(CodeNode* node, unsigned free,
                                                      const TemplateEntry& row, unsigned* free_set);
constexpr int kHandlerSlotCount = 19;
extern const TemplateHandler kHandlerSlots[kHandlerSlotCount];
