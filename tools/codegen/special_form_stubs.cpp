// Special forms whose code is not written yet: each reports that its form
// does not apply, so the generic template code handles the node.
#include "tools/codegen/expr_gen.h"
#include "tools/codegen/template_engine.h"

unsigned gen_bit_from_condition(CodeNode*, unsigned, unsigned) { return 0; }
