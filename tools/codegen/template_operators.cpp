// The operator list of the template table and the handler slot table.
#include "tools/codegen/template_handlers.h"
#include "tools/codegen/templates.h"

namespace {
// Maps operator codes to the kinds below, and slot numbers to the functions that build a row's
// text. Both tables are constant. Lookup by operator is a linear scan, while handlers are found by
// position.
enum : uint8_t {
    kMul, kDiv, kMod, kAdd, kSub, kShl, kShr, kAnd, kXor, kOr, kCom, kNeg, kCmp, kAssign, kCopy,
};
}  // namespace

// Different operators may share a kind: 226 and 145 both carry kMul.
const TemplateOperator kTemplateOperators[kTemplateOperatorCount] = {
    {226, 2, kMul}, {133, 0, kDiv},    {153, 0, kMod}, {222, 2, kAdd}, {216, 2, kSub},
    {151, 3, kShl}, {160, 1, kShr},    {193, 3, kAnd}, {163, 3, kXor}, {156, 3, kOr},
    {67, 3, kCom},  {108, 3, kNeg},    {174, 0, kCmp}, {136, 2, kAssign}, {145, 2, kMul},
    {135, 0, kDiv}, {140, 0, kMod},    {142, 2, kAdd}, {139, 2, kSub}, {114, 2, kNeg},
    {115, 2, kCom}, {137, 3, kShl},    {138, 1, kShr}, {134, 3, kAnd}, {146, 3, kXor},
    {141, 3, kOr},  {170, 3, kAdd},    {167, 3, kSub}, {164, 0, kCopy},
};

// Returns a pointer into the static table, or null for an unlisted operator, so callers must test
// it.
const TemplateOperator* find_template_operator(int op) {
    for (const TemplateOperator& entry : kTemplateOperators)
        if (entry.op == op) return &entry;
    return nullptr;
}

// Accepts 0x00-0x0F and 0x20-0x2F: 0x2F passes, 0x10 and 0xFF do not.
bool is_constant_class(OperandClass c) { return c < 0x10 || (c >= 0x20 && c <= 0x2F); }

// Slot 16: a row that writes nothing.
VT_TEMPLATE_HANDLER(empty_handler) {
    (void)node; (void)free; (void)row; (void)free_set;
    // An engaged optional holding empty text, distinct from std::nullopt.
    return std::string();
}

// Position is the slot number, so reordering redirects rows; gen_by_template also tests for slot
// 10, add_constant_handler.
const TemplateHandler kHandlerSlots[kHandlerSlotCount] = {
    bitfield_compare_handler,       bitfield_store_const_handler,      bitfield_store_handler,
    bitfield_load_handler,          block_move_handler,                long_move_handler,
    push_long_handler,              bitfield_logic_handler,            address_add_handler,
    word_multiply_handler,          add_constant_handler,              multiply_constant_handler,
    long_bitfield_store_const_handler, long_bitfield_store_handler,    load_long_immediate_handler,
    compare_long_immediate_handler, empty_handler,                     widen_to_long_handler,
    far_pointer_copy_handler,
};
