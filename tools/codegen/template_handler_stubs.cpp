// Handlers whose code is not written yet: generation stops with an internal
// error naming the handler when a row reaches one.
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/template_handlers.h"

#define VT_HANDLER_STUB(name) \
    VT_TEMPLATE_HANDLER(name) { \
        (void)node; (void)free; (void)row; (void)free_set; \
        panic("NO HANDLER " #name); \
    }

VT_HANDLER_STUB(bitfield_compare_handler)
VT_HANDLER_STUB(bitfield_store_const_handler)
VT_HANDLER_STUB(bitfield_store_handler)
VT_HANDLER_STUB(bitfield_load_handler)
VT_HANDLER_STUB(block_move_handler)
VT_HANDLER_STUB(long_move_handler)
VT_HANDLER_STUB(push_long_handler)
VT_HANDLER_STUB(bitfield_logic_handler)
VT_HANDLER_STUB(address_add_handler)
VT_HANDLER_STUB(word_multiply_handler)
VT_HANDLER_STUB(long_bitfield_store_const_handler)
VT_HANDLER_STUB(long_bitfield_store_handler)
VT_HANDLER_STUB(load_long_immediate_handler)
VT_HANDLER_STUB(compare_long_immediate_handler)
VT_HANDLER_STUB(widen_to_long_handler)
VT_HANDLER_STUB(far_pointer_copy_handler)
