// The handler slots of the template table. Each builds a row's text when the
// node is generated; see templates.h for the calling convention.
#pragma once
#include "tools/codegen/templates.h"

#define VT_TEMPLATE_HANDLER(name) \
    std::optional<std::string> name(CodeNode* node, unsigned free, const TemplateEntry& row, unsigned* free_set)

VT_TEMPLATE_HANDLER(bitfield_compare_handler);           // slot 0
VT_TEMPLATE_HANDLER(bitfield_store_const_handler);       // slot 1
VT_TEMPLATE_HANDLER(bitfield_store_handler);             // slot 2
VT_TEMPLATE_HANDLER(bitfield_load_handler);              // slot 3
VT_TEMPLATE_HANDLER(block_move_handler);                 // slot 4
VT_TEMPLATE_HANDLER(long_move_handler);                  // slot 5
VT_TEMPLATE_HANDLER(push_long_handler);                  // slot 6
VT_TEMPLATE_HANDLER(bitfield_logic_handler);             // slot 7
VT_TEMPLATE_HANDLER(address_add_handler);                // slot 8
VT_TEMPLATE_HANDLER(word_multiply_handler);              // slot 9
VT_TEMPLATE_HANDLER(add_constant_handler);               // slot 10
VT_TEMPLATE_HANDLER(multiply_constant_handler);          // slot 11
VT_TEMPLATE_HANDLER(long_bitfield_store_const_handler);  // slot 12
VT_TEMPLATE_HANDLER(long_bitfield_store_handler);        // slot 13
VT_TEMPLATE_HANDLER(load_long_immediate_handler);        // slot 14
VT_TEMPLATE_HANDLER(compare_long_immediate_handler);     // slot 15
VT_TEMPLATE_HANDLER(empty_handler);                      // slot 16
VT_TEMPLATE_HANDLER(widen_to_long_handler);              // slot 17
VT_TEMPLATE_HANDLER(far_pointer_copy_handler);           // slot 18
