// Code tree nodes.
#include "tools/codegen/nodes.h"

#include "tools/codegen/expr_gen.h"

namespace {
// Owns every node linked through `next`; only free_chain deletes them.
CodeNode* chain = nullptr;
}

CodeNode* new_node(std::string_view name) {
    CodeNode* n = new CodeNode;
    n->text.assign(name);
    // Borrows the buffer of this node's own `text`, so changing `text` later can leave `desc.name`
    // dangling.
    n->desc.name = n->text.c_str();
    n->loc.name = "";
    n->next = chain;
    chain = n;
    return n;
}

CodeNode* node_chain() { return chain; }

CodeNode* free_chain(CodeNode* stop) {
    // A node made later may take the address of one freed here.
    if (chain != stop) forget_failed_attempts();
    // The null test ends the walk when `stop` is not on the chain: everything is then freed and
    // null returned.
    while (chain && chain != stop) {
        CodeNode* next = chain->next;
        delete chain;
        chain = next;
    }
    return chain;
}

CodeNode* new_cast(CodeNode* operand, TypeWord type, SpaceFlags space) {
    CodeNode* cast = new_node();
    cast->op = 102;
    cast->desc.type = type;
    cast->desc.space = space;
    cast->desc.aux = operand;
    cast->desc.right = empty_node();
    return cast;
}
