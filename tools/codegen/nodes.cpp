// Code tree nodes.
#include "tools/codegen/nodes.h"

namespace {
CodeNode* chain = nullptr;
}

CodeNode* new_node(std::string_view name) {
    CodeNode* n = new CodeNode;
    n->text.assign(name);
    n->desc.name = n->text.c_str();
    n->loc.name = "";
    n->next = chain;
    chain = n;
    return n;
}

CodeNode* node_chain() { return chain; }

CodeNode* free_chain(CodeNode* stop) {
    while (chain && chain != stop) {
        CodeNode* next = chain->next;
        delete chain;
        chain = next;
    }
    return chain;
}
