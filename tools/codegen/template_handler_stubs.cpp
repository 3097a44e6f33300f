// Handlers whose code is not written yet: generation stops with an internal
// error naming the handler when a row reaches one.
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/template_handlers.h"

#define VT_HANDLER_STUB(name) \
    VT_TEMPLATE_HANDLER(name) { \
        (void)node; (void)free; (void)row; (void)free_set; \
        panic("NO HANDLER " #name); \
    }

